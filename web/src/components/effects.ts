// Particle effects drawn in code: the fire trail of a fast ball and the smoke puff of a merge.
import {
  AdditiveBlending, BufferAttribute, BufferGeometry, Color, NormalBlending, Points, PointsMaterial, Sprite,
  SpriteMaterial, Vector3, type Object3D, type Texture,
} from 'three';

const TRAIL_PARTICLES = 96;
/** Particles per second while the trail burns. */
const TRAIL_RATE = 140;

/** Flames and sparks left behind a ball; the lifetimes come from the core's particle effects. */
export class FireTrail {
  readonly points: Points;
  private readonly positions = new Float32Array(TRAIL_PARTICLES * 3);
  private readonly colors = new Float32Array(TRAIL_PARTICLES * 3);
  private readonly age = new Float32Array(TRAIL_PARTICLES).fill(1e9);
  private readonly life = new Float32Array(TRAIL_PARTICLES).fill(1);
  private readonly drift = new Float32Array(TRAIL_PARTICLES * 3);
  private next = 0;
  private owed = 0;
  private readonly geometry = new BufferGeometry();
  private readonly material: PointsMaterial;
  private static readonly hot = new Color('#fff3a0');
  private static readonly cool = new Color('#ff3d00');

  constructor(spot: Texture) {
    this.geometry.setAttribute('position', new BufferAttribute(this.positions, 3));
    this.geometry.setAttribute('color', new BufferAttribute(this.colors, 3));
    this.material = new PointsMaterial({
      size: 0.45, map: spot, vertexColors: true, transparent: true, depthWrite: false, blending: AdditiveBlending,
    });
    this.points = new Points(this.geometry, this.material);
    this.points.frustumCulled = false;
  }

  /** Emits at `at` while `flames` (seconds a flame lives) is above 0; ages what was emitted. */
  tick(delta: number, at: Vector3, flames: number, sparks: number): void {
    if (flames > 0) {
      this.owed += delta * TRAIL_RATE;
      for (; this.owed >= 1; this.owed--) {
        const i = this.next;
        this.next = (this.next + 1) % TRAIL_PARTICLES;
        const spark = Math.random() < 0.3 && sparks > 0;
        this.age[i] = 0;
        this.life[i] = Math.max(0.05, spark ? sparks : flames);
        this.positions.set([at.x + (Math.random() - 0.5) * 0.15, at.y + (Math.random() - 0.5) * 0.15, at.z + (Math.random() - 0.5) * 0.15], i * 3);
        const s = spark ? 2.5 : 0.6;
        this.drift.set([(Math.random() - 0.5) * s, Math.random() * s + 0.4, (Math.random() - 0.5) * s], i * 3);
      }
    } else {
      this.owed = 0;
    }
    const c = new Color();
    for (let i = 0; i < TRAIL_PARTICLES; i++) {
      this.age[i] += delta;
      const k = this.age[i] / this.life[i];
      if (k >= 1) {
        this.colors.set([0, 0, 0], i * 3);  // black adds nothing
        continue;
      }
      for (let a = 0; a < 3; a++) this.positions[i * 3 + a] += this.drift[i * 3 + a] * delta;
      c.copy(FireTrail.hot).lerp(FireTrail.cool, k).multiplyScalar(1 - k);
      this.colors.set([c.r, c.g, c.b], i * 3);
    }
    this.geometry.attributes.position.needsUpdate = true;
    this.geometry.attributes.color.needsUpdate = true;
  }

  addTo(parent: Object3D): void { parent.add(this.points); }
  removeFrom(parent: Object3D): void { parent.remove(this.points); }

  dispose(): void {
    this.geometry.dispose();
    this.material.dispose();
  }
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
