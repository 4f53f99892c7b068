// Office floors of the skyscraper and the city around it.
import {
  BoxGeometry, CanvasTexture, Color, Group, InstancedMesh, Matrix4, Mesh, MeshStandardMaterial, PlaneGeometry,
  RepeatWrapping, SRGBColorSpace,
} from 'three';
import { bandColour } from './bands';
import { newCanvas } from './canvas';

/** Height of one office floor, in world units: the floors stack at this pitch. */
export const FLOOR_HEIGHT = 3.73;
/** Floors in the skyscraper. */
export const FLOOR_COUNT = 20;
const WIDTH = 24;
const DEPTH = 16;

function carpetTexture(): CanvasTexture {
  const c = newCanvas();
  c.width = c.height = 128;
  const g = c.getContext('2d')!;
  g.fillStyle = '#8d9db6';
  g.fillRect(0, 0, 128, 128);
  g.fillStyle = '#7f8fa8';
  for (let y = 0; y < 128; y += 32) for (let x = (y / 32) % 2 ? 0 : 32; x < 128; x += 64) g.fillRect(x, y, 32, 32);
  const t = new CanvasTexture(c);
  t.wrapS = t.wrapT = RepeatWrapping;
  t.repeat.set(6, 4);
  t.colorSpace = SRGBColorSpace;
  return t;
}

/** A floor's sign for its back wall: its number on a plate of its band's colour. */
function signTexture(number: number): CanvasTexture {
  const c = newCanvas();
  c.width = 256;
  c.height = 128;
  const g = c.getContext('2d')!;
  g.fillStyle = bandColour(number);
  g.beginPath();
  g.roundRect(4, 4, 248, 120, 22);
  g.fill();
  g.lineWidth = 6;
  g.strokeStyle = '#ffffff';
  g.stroke();
  g.fillStyle = '#ffffff';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.font = '800 30px system-ui, sans-serif';
  g.fillText('FLOOR', 128, 34);
  g.font = '900 68px system-ui, sans-serif';
  g.fillText(String(number), 128, 84);
  const t = new CanvasTexture(c);
  t.colorSpace = SRGBColorSpace;
  return t;
}

/** Geometry and materials every floor shares. */
export class FloorParts {
  readonly slab = new BoxGeometry(WIDTH, 0.3, DEPTH);
  readonly wall = new BoxGeometry(WIDTH, FLOOR_HEIGHT - 0.3, 0.15);
  readonly side = new BoxGeometry(0.15, FLOOR_HEIGHT - 0.3, DEPTH);
  readonly column = new BoxGeometry(0.5, FLOOR_HEIGHT - 0.3, 0.5);
  readonly desk = new BoxGeometry(2.2, 0.75, 1.1);
  readonly plant = new BoxGeometry(0.5, 1.1, 0.5);
  readonly monitor = new BoxGeometry(0.8, 0.5, 0.06);
  readonly street = new PlaneGeometry(80, 60).rotateX(-Math.PI / 2);
  readonly lobby = new BoxGeometry(WIDTH - 0.5, 2.6, DEPTH - 0.5);
  readonly asphalt = new MeshStandardMaterial({ color: '#546e7a', roughness: 1 });
  readonly carpet = new MeshStandardMaterial({ map: carpetTexture(), roughness: 0.95 });
  readonly concrete = new MeshStandardMaterial({ color: '#cfd8dc', roughness: 0.9 });
  readonly glass = new MeshStandardMaterial({ color: '#81d4fa', roughness: 0.1, metalness: 0.3, transparent: true, opacity: 0.35 });
  readonly wood = new MeshStandardMaterial({ color: '#a1887f', roughness: 0.8 });
  readonly green = new MeshStandardMaterial({ color: '#43a047', roughness: 0.8 });
  readonly sign = new PlaneGeometry(4, 2);
  readonly stripe = new BoxGeometry(WIDTH, 0.22, 0.2);
  private readonly signs = new Map<number, MeshStandardMaterial>();
  private readonly stripes = new Map<string, MeshStandardMaterial>();

  /** Floor `number`'s sign, made once. */
  signOf(number: number): MeshStandardMaterial {
    let m = this.signs.get(number);
    if (!m) this.signs.set(number, (m = new MeshStandardMaterial({ map: signTexture(number), roughness: 0.6 })));
    return m;
  }

  /** The band colour's trim, made once. */
  stripeOf(number: number): MeshStandardMaterial {
    const colour = bandColour(number);
    let m = this.stripes.get(colour);
    if (!m) this.stripes.set(colour, (m = new MeshStandardMaterial({ color: colour, roughness: 0.5 })));
    return m;
  }

  dispose(): void {
    for (const g of [this.slab, this.wall, this.side, this.column, this.desk, this.plant, this.monitor, this.street, this.lobby, this.sign, this.stripe]) g.dispose();
    for (const m of this.signs.values()) { m.map?.dispose(); m.dispose(); }
    for (const m of this.stripes.values()) m.dispose();
    this.signs.clear();
    this.stripes.clear();
    this.carpet.map?.dispose();
    for (const m of [this.carpet, this.concrete, this.glass, this.wood, this.green, this.asphalt]) m.dispose();
  }
}

/** One office floor; its floor surface is at the group's origin. Given its `number`, the floor
 *  shows it on its back wall, with a trim of its band's colour along the slab's front. */
export function createOfficeFloor(parts: FloorParts, withProps = true, number = 0): Group {
  const floor = new Group();
  const slab = new Mesh(parts.slab, parts.carpet);
  slab.position.y = -0.15;
  floor.add(slab);
  const h = (FLOOR_HEIGHT - 0.3) / 2;
  const back = new Mesh(parts.wall, parts.glass);
  back.position.set(0, h, -DEPTH / 2);
  const left = new Mesh(parts.side, parts.glass);
  left.position.set(-WIDTH / 2, h, 0);
  const right = left.clone();
  right.position.x = WIDTH / 2;
  floor.add(back, left, right);
  for (const x of [-WIDTH / 2, -WIDTH / 6, WIDTH / 6, WIDTH / 2]) {
    const c = new Mesh(parts.column, parts.concrete);
    c.position.set(x, h, -DEPTH / 2);
    floor.add(c);
  }
  if (number > 0) {
    const sign = new Mesh(parts.sign, parts.signOf(number));
    sign.position.set(0, h + 0.4, -DEPTH / 2 + 0.12);
    const trim = new Mesh(parts.stripe, parts.stripeOf(number));
    trim.position.set(0, -0.15, DEPTH / 2);
    const backTrim = trim.clone();
    backTrim.position.set(0, FLOOR_HEIGHT - 0.45, -DEPTH / 2 + 0.1);
    floor.add(sign, trim, backTrim);
  }
  if (withProps) {
    for (const [x, z] of [[-9, -5], [-9, 4], [9, -5], [9, 4], [0, -6]]) {
      const desk = new Mesh(parts.desk, parts.wood);
      desk.position.set(x, 0.375, z);
      floor.add(desk);
    }
    for (const x of [-11, 11]) {
      const plant = new Mesh(parts.plant, parts.green);
      plant.position.set(x, 0.55, -7);
      floor.add(plant);
    }
  }
  return floor;
}

/** The ground and a ring of neighbouring towers, so the skyscraper stands in a city. */
export function createCity(): { root: Group; dispose(): void } {
  const root = new Group();
  const groundGeometry = new PlaneGeometry(600, 600).rotateX(-Math.PI / 2);
  const groundMaterial = new MeshStandardMaterial({ color: '#90a4ae', roughness: 1 });
  const ground = new Mesh(groundGeometry, groundMaterial);
  ground.position.y = -0.32;
  root.add(ground);
  const box = new BoxGeometry(1, 1, 1).translate(0, 0.5, 0);
  const towerMaterial = new MeshStandardMaterial({ color: '#b0bec5', roughness: 0.4, metalness: 0.2 });
  const count = 40;
  const towers = new InstancedMesh(box, towerMaterial, count);
  const m = new Matrix4();
  const tint = new Color();
  let seed = 7;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  for (let i = 0; i < count; i++) {
    // Behind and beside the skyscraper only, never between it and the camera in front.
    const a = Math.PI * (1.05 + (i / count) * 0.9) + random() * 0.05;
    const r = 55 + random() * 110;
    const w = 10 + random() * 12;
    const height = 15 + random() * 70;
    m.makeScale(w, height, w).setPosition(Math.cos(a) * r, -0.3, Math.sin(a) * r - 10);
    towers.setMatrixAt(i, m);
    towers.setColorAt(i, tint.setHSL(0.55 + random() * 0.08, 0.15, 0.55 + random() * 0.2));
  }
  root.add(towers);
  return {
    root,
    dispose() {
      groundGeometry.dispose();
      groundMaterial.dispose();
      box.dispose();
      towerMaterial.dispose();
      towers.dispose();
    },
  };
}

/** A desk with its monitor, standing on the group's origin. */
export function createDesk(parts: FloorParts): Group {
  const desk = new Group();
  const top = new Mesh(parts.desk, parts.wood);
  top.position.y = 0.375;
  const screen = new Mesh(parts.monitor, parts.concrete);
  screen.position.set(0, 1.0, -0.2);
  desk.add(top, screen);
  return desk;
}

/** The street around the skyscraper's foot. */
export function createStreet(parts: FloorParts): Mesh {
  return new Mesh(parts.street, parts.asphalt);
}

/** The lobby under the first office floor. */
export function createLobby(parts: FloorParts): Mesh {
  return new Mesh(parts.lobby, parts.concrete);
}
