// The bonus mode's stadium: a pitch with its lines, stands on four sides and floodlights.
import { BoxGeometry, CanvasTexture, Group, Mesh, MeshStandardMaterial, PlaneGeometry, SRGBColorSpace } from 'three';
import { newCanvas } from './canvas';

function pitchTexture(): CanvasTexture {
  const c = newCanvas();
  c.width = 512;
  c.height = 320;
  const g = c.getContext('2d')!;
  for (let i = 0; i < 10; i++) {
    g.fillStyle = i % 2 ? '#2e7d32' : '#388e3c';
    g.fillRect(i * 51.2, 0, 51.2, 320);
  }
  g.strokeStyle = '#ffffff';
  g.lineWidth = 4;
  g.strokeRect(12, 12, 488, 296);
  g.beginPath(); g.moveTo(256, 12); g.lineTo(256, 308); g.stroke();
  g.beginPath(); g.arc(256, 160, 44, 0, Math.PI * 2); g.stroke();
  g.strokeRect(12, 90, 70, 140);
  g.strokeRect(430, 90, 70, 140);
  const t = new CanvasTexture(c);
  t.colorSpace = SRGBColorSpace;
  return t;
}

export function createStadium(): { root: Group; dispose(): void } {
  const root = new Group();
  const pitchGeometry = new PlaneGeometry(60, 38).rotateX(-Math.PI / 2);
  const pitchMaterial = new MeshStandardMaterial({ map: pitchTexture(), roughness: 1 });
  const pitch = new Mesh(pitchGeometry, pitchMaterial);
  pitch.position.y = 0.01;
  root.add(pitch);
  const standGeometry = new BoxGeometry(1, 1, 1);
  const standMaterial = new MeshStandardMaterial({ color: '#546e7a', roughness: 0.8 });
  const seatsMaterial = new MeshStandardMaterial({ color: '#e53935', roughness: 0.7 });
  const stand = (x: number, z: number, w: number, d: number, rotated: boolean) => {
    for (let row = 0; row < 4; row++) {
      const step = new Mesh(standGeometry, row % 2 ? seatsMaterial : standMaterial);
      const out = row * 2.2;
      step.scale.set(rotated ? d : w, 1.5 + row * 1.6, rotated ? w : d);
      step.position.set(x + (rotated ? Math.sign(x) * out : 0), step.scale.y / 2, z + (rotated ? 0 : Math.sign(z) * out));
      root.add(step);
    }
  };
  stand(0, -22, 64, 2.2, false);
  stand(0, 22, 64, 2.2, false);
  stand(-33, 0, 40, 2.2, true);
  stand(33, 0, 40, 2.2, true);
  const poleGeometry = new BoxGeometry(0.6, 24, 0.6).translate(0, 12, 0);
  const lampGeometry = new BoxGeometry(4, 2, 0.6);
  const lampMaterial = new MeshStandardMaterial({ color: '#ffffff', emissive: '#fff9c4', emissiveIntensity: 2 });
  for (const [x, z] of [[-36, -25], [36, -25], [-36, 25], [36, 25]]) {
    const pole = new Mesh(poleGeometry, standMaterial);
    pole.position.set(x, 0, z);
    const lamp = new Mesh(lampGeometry, lampMaterial);
    lamp.position.set(x, 24, z);
    lamp.lookAt(0, 0, 0);
    root.add(pole, lamp);
  }
  return {
    root,
    dispose() {
      pitchMaterial.map?.dispose();
      for (const g of [pitchGeometry, standGeometry, poleGeometry, lampGeometry]) g.dispose();
      for (const m of [pitchMaterial, standMaterial, seatsMaterial, lampMaterial]) m.dispose();
    },
  };
}
