// A ball: one of five meshes with its skin, and the glow of its level.
import {
  AdditiveBlending, CylinderGeometry, Group, Mesh, MeshStandardMaterial, SphereGeometry, Sprite, SpriteMaterial,
  TorusGeometry, type BufferGeometry, type Object3D,
} from 'three';
import type { SkinLibrary } from './skins';

/** Radius of a ball at scale 1. */
export const BALL_RADIUS = 0.22;

/** Shared ball geometry by mesh id; disposed with the world. */
export class BallShapes {
  private readonly shapes = new Map<string, BufferGeometry[]>();

  /** The geometry of a mesh id ("Ball", "Watermelon", "Tiger", "Smiley", "Whell"). */
  get(mesh: string | null): BufferGeometry[] {
    const id = mesh ?? 'Ball';
    let s = this.shapes.get(id);
    if (!s) {
      if (id === 'Whell') {
        const tyre = new TorusGeometry(BALL_RADIUS * 0.8, BALL_RADIUS * 0.32, 10, 24);
        const hub = new CylinderGeometry(BALL_RADIUS * 0.55, BALL_RADIUS * 0.55, BALL_RADIUS * 0.4, 16).rotateX(Math.PI / 2);
        s = [tyre, hub];
      } else if (id === 'Watermelon') {
        s = [new SphereGeometry(BALL_RADIUS, 24, 16).scale(1, 1, 1.25)];
      } else {
        s = [new SphereGeometry(BALL_RADIUS, 24, 16)];
      }
      this.shapes.set(id, s);
    }
    return s;
  }

  dispose(): void {
    for (const list of this.shapes.values()) for (const g of list) g.dispose();
    this.shapes.clear();
  }
}

export class Ball {
  readonly root = new Group();
  private readonly spin = new Group();
  private readonly material = new MeshStandardMaterial({ roughness: 0.45, metalness: 0.05 });
  private readonly glowMaterial = new SpriteMaterial({ blending: AdditiveBlending, depthWrite: false, transparent: true, opacity: 0.7 });
  private readonly glow = new Sprite(this.glowMaterial);
  private mesh: string | null | undefined = undefined;
  private skin: string | null | undefined = undefined;
  private glowId: string | null | undefined = undefined;

  constructor(private readonly shapes: BallShapes, private readonly skins: SkinLibrary) {
    this.root.add(this.spin, this.glow);
    this.glow.visible = false;
  }

  /** Sets the look; cheap when nothing changed. */
  look(mesh: string | null, material: string | null, glow: string | null, glowScale: number): void {
    if (mesh !== this.mesh) {
      this.mesh = mesh;
      this.spin.clear();
      for (const g of this.shapes.get(mesh)) this.spin.add(new Mesh(g, this.material));
    }
    if (material !== this.skin) {
      this.skin = material;
      this.material.map = this.skins.ball(material);
      this.material.needsUpdate = true;
    }
    if (glow !== this.glowId) {
      this.glowId = glow;
      this.glow.visible = glow !== null;
      if (glow) this.glowMaterial.map = this.skins.glow(glow);
      this.glowMaterial.needsUpdate = true;
    }
    this.glow.scale.setScalar(BALL_RADIUS * 4 * glowScale);
  }

  /** Turns the ball as it flies: `turns` whole turns about its local x axis. */
  roll(turns: number): void { this.spin.rotation.x = turns * Math.PI * 2; }

  addTo(parent: Object3D): void { parent.add(this.root); }
  removeFrom(parent: Object3D): void { parent.remove(this.root); }

  dispose(): void {
    this.material.dispose();
    this.glowMaterial.dispose();
  }
}
