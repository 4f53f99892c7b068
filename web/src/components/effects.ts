// Particle effects drawn in code: the fire trail of a fast ball and the smoke puff of a merge.
import {
  AdditiveBlending, BufferAttribute, BufferGeometry, Color, NormalBlending, Object3D, Points, PointsMaterial, Sprite,
  SpriteMaterial, Vector3, type Texture,
} from 'three';
import { dropFrom } from './instances';

const TRAIL_PARTICLES = 96;
/** Particles per second while the trail burns. */
const TRAIL_RATE = 140;

/** Sends the GPU only the first `count` values of `attribute`. */
function uploadFirst(attribute: BufferAttribute, count: number): void {
  attribute.clearUpdateRanges();
  attribute.addUpdateRange(0, count);
  attribute.needsUpdate = true;
}

/** Every ball's fire trail, drawn as one cloud of points: each frame copies the trails'
 *  particles into it, so any number of trails costs one draw call. Disposed with the world. */
export class FireTrails {
  readonly points: Points;
  private readonly trails: FireTrail[] = [];
  private positions = new Float32Array(0);
  private colors = new Float32Array(0);
  private readonly material: PointsMaterial;

  constructor(spot: Texture) {
    this.material = new PointsMaterial({
      size: 0.45, map: spot, vertexColors: true, transparent: true, depthWrite: false, blending: AdditiveBlending,
    });
    this.points = new Points(new BufferGeometry(), this.material);
    this.points.frustumCulled = false;
    this.reserve(8);
  }

  /** A new trail, drawn with the others until it is disposed. */
  trail(): FireTrail {
    const trail = new FireTrail(this);
    this.trails.push(trail);
    return trail;
  }

  leave(trail: FireTrail): void { dropFrom(this.trails, trail); }

  /** Gathers the trails' particles; call before drawing. */
  draw(): void {
    if (this.trails.length * TRAIL_PARTICLES * 3 > this.positions.length) this.reserve(2 * this.trails.length);
    let at = 0;
    for (let i = 0; i < this.trails.length; i++) {
      const trail = this.trails[i];
      this.positions.set(trail.positions, at);
      this.colors.set(trail.colors, at);
      at += TRAIL_PARTICLES * 3;
    }
    const geometry = this.points.geometry;
    geometry.setDrawRange(0, at / 3);
    uploadFirst(geometry.attributes.position as BufferAttribute, at);
    uploadFirst(geometry.attributes.color as BufferAttribute, at);
  }

  private reserve(trails: number): void {
    this.positions = new Float32Array(trails * TRAIL_PARTICLES * 3);
    this.colors = new Float32Array(trails * TRAIL_PARTICLES * 3);
    const geometry = new BufferGeometry();
    geometry.setAttribute('position', new BufferAttribute(this.positions, 3));
    geometry.setAttribute('color', new BufferAttribute(this.colors, 3));
    this.points.geometry.dispose();
    this.points.geometry = geometry;
  }

  dispose(): void {
    this.points.geometry.dispose();
    this.material.dispose();
  }
}

const HOT = new Color('#fff3a0');
const COOL = new Color('#ff3d00');
const color = new Color();

/** Flames and sparks left behind a ball; the lifetimes come from the core's particle effects.
 *  Its particles are in world space and drawn by FireTrails. */
export class FireTrail {
  /** Stands in the scene for the world's bookkeeping; the particles are drawn by FireTrails. */
  readonly root = new Object3D();
  readonly positions = new Float32Array(TRAIL_PARTICLES * 3);
  readonly colors = new Float32Array(TRAIL_PARTICLES * 3);
  private readonly age = new Float32Array(TRAIL_PARTICLES).fill(1e9);
  private readonly life = new Float32Array(TRAIL_PARTICLES).fill(1);
  private readonly drift = new Float32Array(TRAIL_PARTICLES * 3);
  private next = 0;
  private owed = 0;

  constructor(private readonly shared: FireTrails) {}

  /** Emits at `at` while `flames` (seconds a flame lives) is above 0; ages what was emitted. */
  tick(delta: number, at: Vector3, flames: number, sparks: number): void {
    if (flames > 0) {
      this.owed += delta * TRAIL_RATE;
      for (; this.owed >= 1; this.owed--) this.emit(at, flames, sparks);
    } else {
      this.owed = 0;
    }
    for (let i = 0; i < TRAIL_PARTICLES; i++) {
      this.age[i] += delta;
      const k = this.age[i] / this.life[i];
      const j = i * 3;
      if (k >= 1) {
        // Black adds nothing.
        this.colors[j] = this.colors[j + 1] = this.colors[j + 2] = 0;
        continue;
      }
      for (let a = 0; a < 3; a++) this.positions[j + a] += this.drift[j + a] * delta;
      color.copy(HOT).lerp(COOL, k).multiplyScalar(1 - k);
      this.colors[j] = color.r;
      this.colors[j + 1] = color.g;
      this.colors[j + 2] = color.b;
    }
  }

  private emit(at: Vector3, flames: number, sparks: number): void {
    const i = this.next;
    this.next = (this.next + 1) % TRAIL_PARTICLES;
    const spark = Math.random() < 0.3 && sparks > 0;
    this.age[i] = 0;
    this.life[i] = Math.max(0.05, spark ? sparks : flames);
    const j = i * 3;
    this.positions[j] = at.x + (Math.random() - 0.5) * 0.15;
    this.positions[j + 1] = at.y + (Math.random() - 0.5) * 0.15;
    this.positions[j + 2] = at.z + (Math.random() - 0.5) * 0.15;
    const s = spark ? 2.5 : 0.6;
    this.drift[j] = (Math.random() - 0.5) * s;
    this.drift[j + 1] = Math.random() * s + 0.4;
    this.drift[j + 2] = (Math.random() - 0.5) * s;
  }

  dispose(): void { this.shared.leave(this); }
}

const PUFFS = 9;

/** A burst of grey puffs that swell and fade over the effect's lifetime, then end by themselves. */
export class SmokePuff {
  private readonly sprites: Sprite[] = [];
  private readonly directions: Vector3[] = [];
  private readonly materials: SpriteMaterial[] = [];
  private age = 0;

  constructor(spot: Texture, private readonly at: Vector3, private readonly lifetime: number, private readonly parent: Object3D) {
    for (let i = 0; i < PUFFS; i++) {
      const material = new SpriteMaterial({ map: spot, color: '#e0e0e0', transparent: true, depthWrite: false, blending: NormalBlending });
      const sprite = new Sprite(material);
      const a = (i / PUFFS) * Math.PI * 2;
      this.directions.push(new Vector3(Math.cos(a), 0.4 + Math.random() * 0.6, Math.sin(a)).multiplyScalar(1.2 + Math.random()));
      sprite.position.copy(at);
      this.materials.push(material);
      this.sprites.push(sprite);
      parent.add(sprite);
    }
  }

  /** False once the puff is over (and removed). */
  tick(delta: number): boolean {
    this.age += delta;
    const k = this.age / Math.max(0.1, this.lifetime);
    if (k >= 1) {
      this.dispose();
      return false;
    }
    const ease = 1 - (1 - k) * (1 - k);
    this.sprites.forEach((s, i) => {
      s.position.copy(this.at).addScaledVector(this.directions[i], ease);
      s.scale.setScalar(0.6 + 1.6 * ease);
      this.materials[i].opacity = 0.85 * (1 - k);
    });
    return true;
  }

  dispose(): void {
    for (const s of this.sprites) this.parent.remove(s);
    for (const m of this.materials) m.dispose();
    this.sprites.length = 0;
  }
}
