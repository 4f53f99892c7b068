// A ball: one of five meshes with its skin, and the glow of its level.
// A ball is no mesh of its own: it is a node the world places, and every frame all balls of one
// shape and skin are drawn as one instanced mesh, and every glow as one more, so 24 jugglers'
// balls cost a few draw calls rather than two per ball.
import {
  AdditiveBlending, Color, CylinderGeometry, Group, Matrix4, MeshBasicMaterial, MeshStandardMaterial, Object3D,
  PlaneGeometry, SphereGeometry, TorusGeometry, Vector3, type BufferGeometry, type Camera,
} from 'three';
import { dropFrom, InstanceBatch, shownInScene } from './instances';
import { levelColor, type SkinLibrary } from './skins';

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

/** The glow's size at glow scale 1, as wide as its halo texture reaches. */
const GLOW_SIZE = BALL_RADIUS * 4;

/** Every ball's meshes and glows, drawn as instanced meshes; disposed with the world. */
export class BallBatches {
  /** Holds the instanced meshes; the world adds it to its scene. */
  readonly root = new Group();
  private readonly balls: Ball[] = [];
  /** By geometry, then by skin: a material per skin, shared by the shapes that wear it. */
  private readonly meshes = new Map<BufferGeometry, Map<string, InstanceBatch>>();
  /** The same batches as a list, walked every frame. */
  private readonly batches: InstanceBatch[] = [];
  private readonly materials = new Map<string, MeshStandardMaterial>();
  private readonly glowGeometry = new PlaneGeometry(1, 1);
  // The halo is white and each glow's colour its instance's: one call draws every level's glow.
  private readonly glowMaterial: MeshBasicMaterial;
  private readonly glows: InstanceBatch;
  private readonly glowColors = new Map<string, Color>();
  private readonly matrix = new Matrix4();
  private readonly at = new Vector3();
  private readonly size = new Vector3();

  readonly shapes = new BallShapes();

  constructor(private readonly skins: SkinLibrary) {
    this.glowMaterial = new MeshBasicMaterial({
      map: skins.halo(), blending: AdditiveBlending, depthWrite: false, transparent: true, opacity: 0.7,
    });
    this.glows = new InstanceBatch(this.glowGeometry, this.glowMaterial, this.root, true);
    // The first juggler's ball, there from the start so its shader compiles before the first frame.
    this.batch(this.shapes.get(null)[0], null);
  }

  join(ball: Ball): void { this.balls.push(ball); }
  leave(ball: Ball): void { dropFrom(this.balls, ball); }

  /** The colour of a glow material ("Glow_Level1".."Glow_Level5"). */
  glowColor(material: string | null): Color {
    const id = material ?? '';
    let c = this.glowColors.get(id);
    if (!c) {
      const color = levelColor(material);
      this.glowColors.set(id, (c = new Color(color === '#ffffff' ? '#fff59d' : color)));
    }
    return c;
  }

  /** The batch of one piece of a mesh in a skin. */
  batch(geometry: BufferGeometry, skin: string | null): InstanceBatch {
    const id = skin ?? '';
    let bySkin = this.meshes.get(geometry);
    if (!bySkin) this.meshes.set(geometry, (bySkin = new Map()));
    let b = bySkin.get(id);
    if (!b) {
      let material = this.materials.get(id);
      if (!material) {
        material = new MeshStandardMaterial({ roughness: 0.45, metalness: 0.05, map: this.skins.ball(skin) });
        this.materials.set(id, material);
      }
      bySkin.set(id, (b = new InstanceBatch(geometry, material, this.root, false)));
      this.batches.push(b);
    }
    return b;
  }

  /** Sets the instances from every shown ball, glows facing `camera`; call after the scene's
   *  world matrices are up to date and before drawing. */
  draw(camera: Camera): void {
    // Indexed loops, as for the players' parts.
    for (let i = 0; i < this.balls.length; i++) {
      const ball = this.balls[i];
      if (!ball.shown()) continue;
      for (let j = 0; j < ball.pieces.length; j++) ball.pieces[j].add(ball.spin.matrixWorld);
      if (ball.glow === null) continue;
      ball.root.getWorldPosition(this.at);
      this.size.setScalar(GLOW_SIZE * ball.glowScale * ball.root.scale.x);
      this.glows.add(this.matrix.compose(this.at, camera.quaternion, this.size), ball.glow);
    }
    for (let i = 0; i < this.batches.length; i++) this.batches[i].finish();
    this.glows.finish();
  }

  dispose(): void {
    for (const b of this.batches) b.dispose();
    for (const m of this.materials.values()) m.dispose();
    this.glows.dispose();
    this.glowGeometry.dispose();
    this.glowMaterial.dispose();
    this.shapes.dispose();
  }
}

export class Ball {
  /** Placed by the world: where the ball flies, facing where it flies to. */
  readonly root = new Group();
  /** Turns as the ball rolls; its world matrix is each piece's instance. */
  readonly spin = new Object3D();
  /** The batches its mesh's pieces are drawn in, for its skin. */
  pieces: InstanceBatch[] = [];
  /** Its glow's colour (null: no glow) and its size over the ball's. */
  glow: Color | null = null;
  glowScale = 1;
  private mesh: string | null | undefined = undefined;
  private skin: string | null | undefined = undefined;

  constructor(private readonly shared: BallBatches) {
    this.root.add(this.spin);
    shared.join(this);
  }

  /** Sets the look; cheap when nothing changed. `glowScale` is the glow's scale over the ball's. */
  look(mesh: string | null, material: string | null, glow: string | null, glowScale: number): void {
    if (mesh !== this.mesh || material !== this.skin) {
      this.mesh = mesh;
      this.skin = material;
      this.pieces = this.shared.shapes.get(mesh).map((g) => this.shared.batch(g, material));
    }
    this.glow = glow === null ? null : this.shared.glowColor(glow);
    this.glowScale = glowScale;
  }

  /** Turns the ball as it flies: `turns` whole turns about its local x axis. */
  roll(turns: number): void { this.spin.rotation.x = turns * Math.PI * 2; }

  /** Whether the ball stands in a scene and nothing above it is hidden. */
  shown(): boolean { return shownInScene(this.root); }

  dispose(): void { this.shared.leave(this); }
}
