// The 3D world: owns the scene, the camera and the renderer, and each frame draws what the
// core reports. Objects are matched by their stable id; a drawable lives as long as its object.
import {
  Color, DirectionalLight, Fog, Group, HemisphereLight, PerspectiveCamera, Quaternion, Scene, Vector2, Vector3, type Object3D,
} from 'three';
import { Ball, BallBatches } from './components/ball';
import { ballFlight } from './components/flight';
import { FireTrails, SmokePuff, type FireTrail } from './components/effects';
import { createCity, createDesk, createLobby, createOfficeFloor, createStreet, FloorParts } from './components/floor';
import { Player, PlayerParts } from './components/juggler';
import { MoneyDeclutter, MoneyLabels, MoneyTextPool, type MoneyText, type ScreenBox, type TextRoom } from './components/moneyText';
import { Placeholders } from './components/props';
import { SkinLibrary, spotTexture } from './components/skins';
import { createStadium } from './components/stadium';
import { toPosition, toRotation } from './core/Coordinates';
import { Kind, ObjFlag, type View, type ViewObject } from './core/View';
import { createRenderer } from './systems/renderer';
import { CameraFraming, Resizer } from './systems/resizer';
import { CONTROLS_FRAMES, noCounts, readControls, type DrawnScene, type SceneCounts } from './systems/stage';

/** Where the scene's camera sits until the core reports one (the game scene's own place). */
const FALLBACK_CAMERA = { position: [0, 23.5, -30], rotation: [0.258819, 0, 0, 0.9659258] };


/** While a floor flies into place the camera rises this far (world units) and settles back as
 *  it lands, easing at RISE_RATE per second: a new floor is felt arriving. */
const RISE = 2.2;
const RISE_RATE = 5;

/** The kinds this world draws with a model of their own; the others are parts their owner draws. */
const DRAWN = new Set<Kind>([Kind.Player, Kind.Ball, Kind.FireTrail, Kind.MoneyText, Kind.Stadium, Kind.Floor, Kind.Prop]);

/** The number of the scene's floor object "Floor<n>"; 0 for another name. */
function floorNumber(name: string): number {
  const m = /^Floor(\d+)$/.exec(name);
  return m ? Number(m[1]) : 0;
}

interface Drawable { object: Object3D; update?(o: ViewObject, delta: number): void; dispose?(): void; }


export class World implements DrawnScene {
  readonly scene = new Scene();
  readonly camera = new PerspectiveCamera(60, 9 / 16, 0.1, 1000);
  private readonly renderer;
  private readonly resizer: Resizer;
  private readonly skins = new SkinLibrary();
  private readonly balls = new BallBatches(this.skins);
  private readonly playerParts = new PlayerParts();
  private readonly floorParts = new FloorParts();
  private readonly placeholders = new Placeholders();
  private readonly spot = spotTexture();
  private readonly fires = new FireTrails(this.spot);
  private readonly drawables = new Map<number, Drawable>();
  private readonly puffs: SmokePuff[] = [];
  private readonly puffed = new Set<number>();
  private readonly city = createCity();
  private readonly fallbackFloor: Group;
  /** This frame's objects by slot (`index`), each slot's first child and next sibling: valid
   *  where `slotFrame` holds this frame's number, so indexing a frame allocates nothing. */
  private slots: (ViewObject | undefined)[] = [];
  private slotFrame = new Uint32Array(0);
  private firstChild = new Int32Array(0);
  private lastChild = new Int32Array(0);
  private nextSibling = new Int32Array(0);
  /** Frames drawn (or followed); stamps what this frame saw. */
  private frame = 0;
  /** The frame each drawable's object (or smoke) was last reported in, by key. */
  private readonly seenAt = new Map<number, number>();
  private readonly tmpPosition = new Vector3();
  private readonly tmpRotation = new Quaternion();
  private readonly moneyTexts = new MoneyTextPool(new MoneyLabels());
  /** This frame's money texts in the order they were made: the first `moneyCount`. */
  private readonly moneyList: MoneyText[] = [];
  private moneyCount = 0;
  private readonly declutter = new MoneyDeclutter();
  private controls: ScreenBox[] = [];
  /** Each floor's height last frame, to see one move; and the camera's rise now. */
  private readonly floorHeights = new Map<number, number>();
  private rise = 0;
  private frames = 0;
  private readonly viewport = new Vector2();
  /** World units per CSS pixel at one unit from the camera, for this frame. */
  private pixelUnit = 0;
  readonly counts: SceneCounts = noCounts();
  framesDrawn = 0;
  drawCalls = 0;
  /** Zooms and shifts the camera to the HUD's play area. */
  readonly framing: CameraFraming;

  /** `stage` null: drawn in a worker on an OffscreenCanvas, where the page hands on the stage's
   *  size (`resize`), the HUD's controls (`setControls`) and the play area's place (`framing`). */
  constructor(private readonly canvas: HTMLCanvasElement | OffscreenCanvas, private readonly stage: HTMLElement | null,
              devicePixelRatio = window.devicePixelRatio) {
    this.renderer = createRenderer(canvas, devicePixelRatio);
    this.scene.background = new Color('#8fd3ff');
    this.scene.matrixWorldAutoUpdate = false;
    this.scene.fog = new Fog('#8fd3ff', 80, 320);
    this.scene.add(new HemisphereLight('#ffffff', '#8d99ae', 1.6));
    const sun = new DirectionalLight('#fff4e0', 2.2);
    sun.position.set(-20, 40, 25);
    this.scene.add(sun, this.city.root);
    freeze(this.city.root);
    this.fallbackFloor = new Group();
    this.fallbackFloor.add(createOfficeFloor(this.floorParts));
    freeze(this.fallbackFloor);
    this.scene.add(this.fallbackFloor, this.playerParts.root, this.balls.root, this.fires.points);
    this.resizer = new Resizer(stage, this.camera, this.renderer, devicePixelRatio);
    this.framing = new CameraFraming(stage, null);
    this.placeCamera(FALLBACK_CAMERA.position, FALLBACK_CAMERA.rotation, 60, 0);
  }

  /** Compiles the shaders of what stands in the scene before the first frame needs them (while
   *  the core is still loading, say). */
  prepare(): void { this.renderer.compile(this.scene, this.camera); }

  /** Draws one frame of what the core reported; `render` false only follows it (frames played
   *  at once, of which the last is drawn). */
  draw(view: View, delta: number, render = true): void {
    this.index(view.objects);
    const height = this.renderer.getSize(this.viewport).y;
    // From the projection itself: the framing zooms the camera.
    this.pixelUnit = height > 0 ? 2 / (this.camera.projectionMatrix.elements[5] * height) : 0;
    const counts = this.counts;
    counts.jugglers = counts.players = counts.balls = counts.floors = counts.moneyTexts = counts.moneyShown = counts.fires = 0;
    const frame = this.frame;
    let stadium = false;
    for (const o of view.objects) {
      const kind = o.kind;
      if (kind === Kind.Juggler) { counts.jugglers++; continue; }
      if (kind === Kind.Smoke) { this.puff(o); this.seenAt.set(o.key, frame); continue; }
      if (!DRAWN.has(kind)) continue;
      this.seenAt.set(o.key, frame);
      let d = this.drawables.get(o.key);
      if (!d) {
        d = this.create(kind, o);
        this.drawables.set(o.key, d);
        this.scene.add(d.object);
      }
      d.update?.(o, delta);
      if (kind === Kind.Player) counts.players++;
      else if (kind === Kind.Ball) counts.balls++;
      else if (kind === Kind.Floor) counts.floors++;
      else if (kind === Kind.MoneyText) counts.moneyTexts++;
      else if (kind === Kind.Stadium) stadium = true;
    }
    this.drawables.forEach(this.dropUnseen);
    for (const key of this.puffed) {
      if (this.seenAt.get(key) === frame) continue;
      this.puffed.delete(key);
      this.seenAt.delete(key);
    }
    for (let i = this.puffs.length - 1; i >= 0; i--) if (!this.puffs[i].tick(delta)) this.puffs.splice(i, 1);
    // Until the scene has office floors of its own, one stands where the jugglers play.
    this.fallbackFloor.visible = counts.floors === 0 && !stadium;
    this.followCamera(view.objects);
    this.riseWithFloors(view.objects, delta);
    counts.moneyShown = this.placeMoneyTexts();
    this.drawables.forEach(this.countFire);
    if (render) this.render();
    // Takes effect from the next frame drawn.
    this.framing.update(this.camera);
  }

  /** Draws the frame last followed as it stands. */
  redraw(): void { this.render(); }

  private render(): void {
    // Once a frame: the renderer is told not to walk the scene again (matrixWorldAutoUpdate).
    this.scene.updateMatrixWorld();
    this.playerParts.draw();
    this.balls.draw(this.camera);
    this.fires.draw();
    this.renderer.render(this.scene, this.camera);
    this.framesDrawn++;
    this.drawCalls += this.renderer.info.render.calls;
    this.resizer.drawn(performance.now());
  }

  /** Device pixels a CSS pixel the scene is drawn with now. */
  get pixelRatio(): number { return this.resizer.pixels.ratio; }

  /** Removes a drawable whose object this frame's view no longer reports (a bound method:
   *  walking the map with it allocates nothing). */
  private readonly dropUnseen = (d: Drawable, key: number): void => {
    if (this.seenAt.get(key) === this.frame) return;
    this.scene.remove(d.object);
    d.dispose?.();
    this.drawables.delete(key);
    this.seenAt.delete(key);
  };

  private readonly countFire = (d: Drawable): void => { if (d instanceof FireDrawable && d.burning) this.counts.fires++; };

  /** Lifts the camera while a floor moves, eased in game time. */
  private riseWithFloors(objects: readonly ViewObject[], delta: number): void {
    let moving = false;
    for (const o of objects) {
      if (o.kind !== Kind.Floor) continue;
      const before = this.floorHeights.get(o.key);
      if (before !== undefined && Math.abs(o.position[1] - before) > 1e-3) moving = true;
      this.floorHeights.set(o.key, o.position[1]);
    }
    if (this.floorHeights.size > 4 * objects.length) this.floorHeights.clear();
    const goal = moving ? RISE : 0;
    this.rise += (goal - this.rise) * Math.min(1, delta * RISE_RATE);
    if (Math.abs(this.rise) > 1e-3) this.camera.position.y += this.rise;
  }

  /** Lets MoneyDeclutter choose which money texts are drawn, from where they show. */
  private placeMoneyTexts(): number {
    if (this.frames++ % CONTROLS_FRAMES === 0 && this.stage) this.controls = readControls(this.stage, this.canvas as HTMLCanvasElement);
    this.moneyCount = 0;
    this.camera.updateMatrixWorld();
    this.drawables.forEach(this.placeMoneyText);
    this.declutter.apply(this.moneyList, this.moneyCount, this.controls);
    return this.declutter.count;
  }

  private readonly placeMoneyText = (d: Drawable): void => {
    if (!(d instanceof MoneyDrawable)) return;
    const p = this.tmpPosition.copy(d.object.position).project(this.camera);
    d.text.place(((p.x + 1) / 2) * this.viewport.x, ((1 - p.y) / 2) * this.viewport.y);
    this.moneyList[this.moneyCount++] = d.text;
  };

  /** Where the drawn money texts are (CSS pixels from the canvas's top left). */
  moneyBoxes(): ScreenBox[] { return this.declutter.shownBoxes(); }

  setPlay(play: HTMLElement): void { this.framing.play = play; }

  settled(): Promise<void> { return Promise.resolve(); }

  /** The HUD's controls as the page read them (drawn in a worker). */
  setControls(controls: ScreenBox[]): void { this.controls = controls; }

  /** The stage's size in CSS pixels (drawn in a worker). */
  resize(width: number, height: number): void {
    this.resizer.resize(width, height);
    this.framing.resize(width, height);
  }

  private index(objects: readonly ViewObject[]): void {
    const frame = ++this.frame;
    for (const o of objects) {
      const i = o.index;
      if (i >= this.slotFrame.length) this.growSlots(i + 1);
      this.slots[i] = o;
      this.slotFrame[i] = frame;
      this.firstChild[i] = this.lastChild[i] = this.nextSibling[i] = -1;
    }
    // Children in the view's order, each appended to its parent's list.
    for (const o of objects) {
      const p = o.parent;
      if (p < 0 || p >= this.slotFrame.length || this.slotFrame[p] !== frame) continue;
      if (this.lastChild[p] < 0) this.firstChild[p] = o.index;
      else this.nextSibling[this.lastChild[p]] = o.index;
      this.lastChild[p] = o.index;
    }
  }

  private growSlots(size: number): void {
    const n = Math.max(size, 2 * this.slotFrame.length, 256);
    const grown = (old: Int32Array) => {
      const a = new Int32Array(n);
      a.set(old);
      return a;
    };
    const frames = new Uint32Array(n);
    frames.set(this.slotFrame);
    this.slotFrame = frames;
    this.firstChild = grown(this.firstChild);
    this.lastChild = grown(this.lastChild);
    this.nextSibling = grown(this.nextSibling);
  }

  private create(kind: Kind, o: ViewObject): Drawable {
    switch (kind) {
      case Kind.Player: return new PlayerDrawable(this, new Player(this.playerParts));
      case Kind.Ball: return new BallDrawable(this, new Ball(this.balls));
      case Kind.FireTrail: return new FireDrawable(this, this.fires.trail());
      case Kind.MoneyText: return new MoneyDrawable(this, this.moneyTexts.take(o.key));
      case Kind.Stadium: return new StaticDrawable(createStadium());
      // The scene's floors bring their own furniture.
      case Kind.Floor: return new StaticDrawable({ root: createOfficeFloor(this.floorParts, false, floorNumber(o.name)), dispose() {} });
      default: return new StaticDrawable({ root: this.propModel(o.mesh, o.material), dispose() {} });
    }
  }

  /** A prop's model by its mesh; a tinted box for a mesh this page has no model of. */
  private propModel(mesh: string | null, material: string | null): Object3D {
    switch (mesh) {
      case 'Desk': return createDesk(this.floorParts);
      case 'Street': return createStreet(this.floorParts);
      case 'Lobby': return createLobby(this.floorParts);
      default: return this.placeholders.create(material);
    }
  }

  private puff(o: ViewObject): void {
    if (this.puffed.has(o.key)) return;
    this.puffed.add(o.key);
    this.puffs.push(new SmokePuff(this.spot, toPosition(o.position), Math.max(0.3, o.effect), this.scene));
  }

  // --- helpers the drawables use --------------------------------------------------------------

  /** The object's parent as reported this frame. */
  parentOf(o: ViewObject): ViewObject | undefined { return this.at(o.parent); }
  /** The object in slot `index` as reported this frame. */
  at(index: number): ViewObject | undefined {
    return index >= 0 && index < this.slotFrame.length && this.slotFrame[index] === this.frame ? this.slots[index] : undefined;
  }
  /** The object's first child of `kind`. */
  childOfKind(o: ViewObject, kind: Kind): ViewObject | undefined {
    for (let c = this.firstChild[o.index]; c >= 0; c = this.nextSibling[c]) if (this.slots[c]!.kind === kind) return this.slots[c];
    return undefined;
  }

  /** Places `target` at the object's world transform. */
  place(target: Object3D, o: ViewObject, withScale = true): void {
    toPosition(o.position, target.position);
    toRotation(o.rotation, target.quaternion);
    if (withScale) target.scale.set(o.scale[0], o.scale[1], o.scale[2]);
  }

  private followCamera(objects: readonly ViewObject[]): void {
    let best: ViewObject | null = null;
    let main: ViewObject | null = null;
    for (const o of objects) {
      if (o.flags & ObjFlag.VirtualCamera && (!best || o.priority > best.priority)) best = o;
      if (o.flags & ObjFlag.Camera && !main) main = o;
    }
    const source = best ?? main;
    if (source) this.placeCamera(source.position, source.rotation, source.effect || 60, best ? best.shake : 0);
    else this.placeCamera(FALLBACK_CAMERA.position, FALLBACK_CAMERA.rotation, 60, 0);
  }

  private placeCamera(position: readonly number[], rotation: readonly number[], fov: number, shake: number): void {
    toPosition(position, this.tmpPosition);
    toRotation(rotation, this.tmpRotation);
    this.camera.position.copy(this.tmpPosition);
    this.camera.quaternion.copy(this.tmpRotation);
    if (shake > 0) {
      this.camera.rotateX((Math.random() - 0.5) * 0.01 * shake);
      this.camera.rotateY((Math.random() - 0.5) * 0.01 * shake);
    }
    if (this.camera.fov !== fov) {
      this.camera.fov = fov;
      this.camera.updateProjectionMatrix();
    }
  }

  /** World units one CSS pixel spans at `at`, as this frame's camera sees it. */
  perPixel(at: Vector3): number { return this.camera.position.distanceTo(at) * this.pixelUnit; }

  /** CSS pixels from where `at` shows to the screen's left side. */
  leftRoom(at: Vector3): number { return ((this.tmpPosition.copy(at).project(this.camera).x + 1) / 2) * this.viewport.x; }
  /** The screen's width in CSS pixels. */
  get width(): number { return this.viewport.x; }
  /** Puts a money text gone from the view back in the pool. */
  recycle(text: MoneyText): void { this.moneyTexts.give(text); }

  /** Where the ball object `key` was drawn this frame. */
  ballPosition(key: number, out: Vector3): Vector3 | null {
    const d = this.drawables.get(key);
    return d ? out.copy(d.object.position) : null;
  }

  dispose(): void {
    for (const d of this.drawables.values()) d.dispose?.();
    for (const p of this.puffs) p.dispose();
    this.drawables.clear();
    this.city.dispose();
    this.skins.dispose();
    this.balls.dispose();
    this.playerParts.dispose();
    this.floorParts.dispose();
    this.placeholders.dispose();
    this.moneyTexts.dispose();
    this.fires.dispose();
    this.spot.dispose();
    this.resizer.dispose();
    this.renderer.dispose();
  }
}

/** Marks a model that never moves of itself: the frame's matrix walk skips it until its owner
 *  calls `updateMatrix` on its root after moving it. */
function freeze(root: Object3D): void {
  root.traverse((node) => {
    node.matrixAutoUpdate = false;
    node.updateMatrix();
  });
}

/** A floor, a stadium or a prop: still models placed where the core says. Their matrices are
 *  updated only when the core moves them (a floor flying in), so the frame's walk over the scene
 *  skips them otherwise. */
class StaticDrawable implements Drawable {
  readonly object: Object3D;
  private readonly position = new Vector3();
  private readonly rotation = new Quaternion();
  private readonly scale = new Vector3();
  constructor(private readonly model: { root: Object3D; dispose(): void }) {
    this.object = model.root;
    freeze(this.object);
  }
  update(o: ViewObject): void {
    toPosition(o.position, this.position);
    toRotation(o.rotation, this.rotation);
    this.scale.set(o.scale[0], o.scale[1], o.scale[2]);
    const root = this.object;
    if (root.position.equals(this.position) && root.quaternion.equals(this.rotation) && root.scale.equals(this.scale)) return;
    root.position.copy(this.position);
    root.quaternion.copy(this.rotation);
    root.scale.copy(this.scale);
    root.updateMatrix();
  }
  dispose(): void { this.model.dispose(); }
}

class PlayerDrawable implements Drawable {
  readonly object: Object3D;
  constructor(private readonly world: World, private readonly player: Player) { this.object = player.root; }
  update(o: ViewObject, delta: number): void {
    this.world.place(this.object, o);
    const outfit = this.world.childOfKind(o, Kind.Outfit);
    this.player.update(delta, o.speed, o.triggers, o.lastTrigger, outfit?.material ?? null);
  }
  dispose(): void { this.player.dispose(); }
}

class BallDrawable implements Drawable {
  readonly object: Object3D;
  private readonly first = new Vector3();
  private readonly second = new Vector3();
  constructor(private readonly world: World, private readonly ball: Ball) { this.object = ball.root; }
  update(o: ViewObject): void {
    const glow = this.world.childOfKind(o, Kind.Glow);
    this.ball.look(o.mesh, o.material, glow?.material ?? null, glow ? glow.scale[0] / Math.max(1e-3, o.scale[0]) : 1);
    const first = this.world.at(o.flight.from);
    const second = this.world.at(o.flight.to);
    if (first && second) {
      toPosition(second.position, this.second);
      const turns = ballFlight(o.flight, toPosition(first.position, this.first), this.second, this.object.position);
      this.object.quaternion.identity();
      this.ball.roll(turns);
      this.object.scale.set(o.scale[0], o.scale[1], o.scale[2]);
      this.object.lookAt(this.second);
    } else {
      this.world.place(this.object, o);
    }
  }
  dispose(): void { this.ball.dispose(); }
}

class FireDrawable implements Drawable {
  readonly object: Object3D;
  burning = false;
  private readonly ballAt = new Vector3();
  constructor(private readonly world: World, private readonly trail: FireTrail) { this.object = trail.root; }
  update(o: ViewObject, delta: number): void {
    const ball = this.world.parentOf(o);
    const flames = this.world.childOfKind(o, Kind.Flames)?.effect ?? o.effect;
    const sparks = this.world.childOfKind(o, Kind.Sparks)?.effect ?? 0;
    this.burning = o.effect > 0;
    // The trail follows the drawn ball, which flies its arc in the front end.
    const drawn = ball ? this.world.ballPosition(ball.key, this.ballAt) : null;
    this.trail.tick(delta, drawn ?? toPosition(o.position, this.ballAt), this.burning ? Math.max(flames, 0.1) : 0, sparks);
  }
  dispose(): void { this.trail.dispose(); }
}

class MoneyDrawable implements Drawable {
  readonly object: Object3D;
  private readonly room: TextRoom = { scale: 0, perPixel: 0, left: 0, right: 0 };
  constructor(private readonly world: World, readonly text: MoneyText) { this.object = text.sprite; }
  update(o: ViewObject): void {
    toPosition(o.position, this.object.position);
    const room = this.room;
    room.scale = o.scale[1];
    room.perPixel = this.world.perPixel(this.object.position);
    room.left = this.world.leftRoom(this.object.position);
    room.right = this.world.width - room.left;
    this.text.set(o.text ?? '', room);
  }
  dispose(): void { this.world.recycle(this.text); }
}
