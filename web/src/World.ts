// The 3D world: owns the scene, the camera and the renderer, and each frame draws what the
// core reports. Objects are matched by their stable id; a drawable lives as long as its object.
import {
  Color, DirectionalLight, Fog, Group, HemisphereLight, PerspectiveCamera, Quaternion, Scene, Vector2, Vector3, type Object3D,
} from 'three';
import { Ball, BallShapes } from './components/ball';
import { ballFlight } from './components/flight';
import { FireTrail, SmokePuff } from './components/effects';
import { createCity, createDesk, createLobby, createOfficeFloor, createStreet, FloorParts } from './components/floor';
import { Player, PlayerParts } from './components/juggler';
import { MoneyDeclutter, MoneyLabels, MoneyText, type ScreenBox } from './components/moneyText';
import { Placeholders } from './components/props';
import { SkinLibrary, spotTexture } from './components/skins';
import { createStadium } from './components/stadium';
import { toPosition, toRotation } from './core/Coordinates';
import { Kind, ObjFlag, type View, type ViewObject } from './core/View';
import { createRenderer } from './systems/renderer';
import { Resizer } from './systems/resizer';

/** Where the scene's camera sits until the core reports one (the game scene's own place). */
const FALLBACK_CAMERA = { position: [0, 23.5, -30], rotation: [0.258819, 0, 0, 0.9659258] };

/** The HUD's controls, which money texts never pass under; read every CONTROLS_FRAMES frames,
 *  as reading them forces a layout. */
const CONTROLS = '#hud [data-band] button, #hud [data-band="play"] [data-widget]';
const CONTROLS_FRAMES = 15;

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

const NO_CHILDREN: readonly ViewObject[] = [];

interface Drawable { object: Object3D; update?(o: ViewObject, delta: number): void; dispose?(): void; }

/** What the world drew last frame, for the tests and the developer console. */
export interface SceneCounts {
  jugglers: number; players: number; balls: number; floors: number; fires: number;
  moneyTexts: number;   // money texts the core reports
  moneyShown: number;   // of which drawn
}

export class World {
  readonly scene = new Scene();
  readonly camera = new PerspectiveCamera(60, 9 / 16, 0.1, 1000);
  private readonly renderer;
  private readonly resizer: Resizer;
  private readonly skins = new SkinLibrary();
  private readonly shapes = new BallShapes();
  private readonly playerParts = new PlayerParts();
  private readonly floorParts = new FloorParts();
  private readonly placeholders = new Placeholders();
  private readonly spot = spotTexture();
  private readonly drawables = new Map<number, Drawable>();
  private readonly puffs: SmokePuff[] = [];
  private readonly puffed = new Set<number>();
  private readonly city = createCity();
  private readonly fallbackFloor: Group;
  private readonly byIndex = new Map<number, ViewObject>();
  /** Each reported parent's children this frame; the lists are kept and refilled, not made anew. */
  private readonly children = new Map<number, ViewObject[]>();
  /** The keys of the objects drawn this frame. */
  private readonly seen = new Set<number>();
  private readonly tmpPosition = new Vector3();
  private readonly tmpRotation = new Quaternion();
  private readonly moneyLabels = new MoneyLabels();
  private readonly declutter = new MoneyDeclutter();
  private controls: ScreenBox[] = [];
  /** Each floor's height last frame, to see one move; and the camera's rise now. */
  private readonly floorHeights = new Map<number, number>();
  private rise = 0;
  private frames = 0;
  private readonly viewport = new Vector2();
  /** World units per CSS pixel at one unit from the camera, for this frame. */
  private pixelUnit = 0;
  counts: SceneCounts = { jugglers: 0, players: 0, balls: 0, floors: 0, moneyTexts: 0, moneyShown: 0, fires: 0 };

  constructor(private readonly canvas: HTMLCanvasElement, private readonly stage: HTMLElement) {
    this.renderer = createRenderer(canvas);
    this.scene.background = new Color('#8fd3ff');
    this.scene.fog = new Fog('#8fd3ff', 80, 320);
    this.scene.add(new HemisphereLight('#ffffff', '#8d99ae', 1.6));
    const sun = new DirectionalLight('#fff4e0', 2.2);
    sun.position.set(-20, 40, 25);
    this.scene.add(sun, this.city.root);
    this.fallbackFloor = new Group();
    this.fallbackFloor.add(createOfficeFloor(this.floorParts));
    this.scene.add(this.fallbackFloor, this.playerParts.root);
    this.resizer = new Resizer(stage, this.camera, this.renderer);
    this.placeCamera(FALLBACK_CAMERA.position, FALLBACK_CAMERA.rotation, 60, 0);
  }

  /** Draws one frame of what the core reported; `render` false only follows it (frames played
   *  at once, of which the last is drawn). */
  draw(view: View, delta: number, render = true): void {
    this.index(view.objects);
    const height = this.renderer.getSize(this.viewport).y;
    // From the projection itself: the framing zooms the camera.
    this.pixelUnit = height > 0 ? 2 / (this.camera.projectionMatrix.elements[5] * height) : 0;
    const counts = this.counts;
    counts.jugglers = counts.players = counts.balls = counts.floors = counts.moneyTexts = counts.moneyShown = counts.fires = 0;
    const seen = this.seen;
    seen.clear();
    let stadium = false;
    for (const o of view.objects) {
      const kind = o.kind;
      if (kind === Kind.Juggler) { counts.jugglers++; continue; }
      if (kind === Kind.Smoke) { this.puff(o); seen.add(o.key); continue; }
      if (!DRAWN.has(kind)) continue;
      seen.add(o.key);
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
    for (const [key, d] of this.drawables) {
      if (seen.has(key)) continue;
      this.scene.remove(d.object);
      d.dispose?.();
      this.drawables.delete(key);
    }
    for (const key of this.puffed) if (!seen.has(key)) this.puffed.delete(key);
    for (let i = this.puffs.length - 1; i >= 0; i--) if (!this.puffs[i].tick(delta)) this.puffs.splice(i, 1);
    // Until the scene has office floors of its own, one stands where the jugglers play.
    this.fallbackFloor.visible = counts.floors === 0 && !stadium;
    this.followCamera(view.objects);
    this.riseWithFloors(view.objects, delta);
    counts.moneyShown = this.placeMoneyTexts();
    for (const d of this.drawables.values()) if (d instanceof FireDrawable && d.burning) counts.fires++;
    if (!render) return;
    this.scene.updateMatrixWorld();
    this.playerParts.draw();
    this.renderer.render(this.scene, this.camera);
  }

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
    if (this.frames++ % CONTROLS_FRAMES === 0) this.readControls();
    const texts: [MoneyText, ScreenBox][] = [];
    this.camera.updateMatrixWorld();
    for (const d of this.drawables.values()) {
      if (!(d instanceof MoneyDrawable)) continue;
      const p = this.tmpPosition.copy(d.object.position).project(this.camera);
      texts.push([d.text, d.text.screenBox(((p.x + 1) / 2) * this.viewport.x, ((1 - p.y) / 2) * this.viewport.y)]);
    }
    this.declutter.apply(texts, this.controls);
    return this.declutter.count;
  }

  /** Where the drawn money texts are (CSS pixels from the canvas's top left). */
  moneyBoxes(): ScreenBox[] { return this.declutter.shownBoxes(); }

  private readControls(): void {
    const origin = this.canvas.getBoundingClientRect();
    this.controls = [...this.stage.querySelectorAll<HTMLElement>(CONTROLS)].filter((e) => e.offsetParent !== null).map((e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left - origin.left, top: r.top - origin.top, right: r.right - origin.left, bottom: r.bottom - origin.top };
    }).filter((b) => b.right > b.left && b.bottom > b.top);
  }

  private index(objects: readonly ViewObject[]): void {
    this.byIndex.clear();
    for (const list of this.children.values()) list.length = 0;
    for (const o of objects) {
      this.byIndex.set(o.index, o);
      if (o.parent < 0) continue;
      let list = this.children.get(o.parent);
      if (!list) this.children.set(o.parent, (list = []));
      list.push(o);
    }
  }

  private childrenOf(o: ViewObject): readonly ViewObject[] { return this.children.get(o.index) ?? NO_CHILDREN; }

  private create(kind: Kind, o: ViewObject): Drawable {
    switch (kind) {
      case Kind.Player: return new PlayerDrawable(this, new Player(this.playerParts));
      case Kind.Ball: return new BallDrawable(this, new Ball(this.shapes, this.skins));
      case Kind.FireTrail: return new FireDrawable(this, new FireTrail(this.spot));
      case Kind.MoneyText: return new MoneyDrawable(this, new MoneyText(this.moneyLabels, o.key));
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
  parentOf(o: ViewObject): ViewObject | undefined { return o.parent >= 0 ? this.byIndex.get(o.parent) : undefined; }
  /** The object in slot `index` as reported this frame. */
  at(index: number): ViewObject | undefined { return index >= 0 ? this.byIndex.get(index) : undefined; }
  /** The object's first child of `kind`. */
  childOfKind(o: ViewObject, kind: Kind): ViewObject | undefined {
    for (const c of this.childrenOf(o)) if (c.kind === kind) return c;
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

  /** CSS pixels from where `at` shows to the screen's left and right sides. */
  sideRoom(at: Vector3): [left: number, right: number] {
    const x = ((this.tmpPosition.copy(at).project(this.camera).x + 1) / 2) * this.viewport.x;
    return [x, this.viewport.x - x];
  }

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
    this.shapes.dispose();
    this.playerParts.dispose();
    this.floorParts.dispose();
    this.placeholders.dispose();
    this.moneyLabels.dispose();
    this.spot.dispose();
    this.resizer.dispose();
    this.renderer.dispose();
  }
}

class StaticDrawable implements Drawable {
  readonly object: Object3D;
  constructor(private readonly model: { root: Object3D; dispose(): void }) { this.object = model.root; }
  update(o: ViewObject): void {
    toPosition(o.position, this.object.position);
    toRotation(o.rotation, this.object.quaternion);
    this.object.scale.set(o.scale[0], o.scale[1], o.scale[2]);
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
  private readonly at = new Vector3();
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
      const flight = ballFlight(o.flight, toPosition(first.position, this.first), this.second, this.at);
      this.object.position.copy(flight.position);
      this.object.quaternion.identity();
      this.ball.roll(flight.turns);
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
  constructor(private readonly world: World, private readonly trail: FireTrail) { this.object = trail.points; }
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
  constructor(private readonly world: World, readonly text: MoneyText) { this.object = text.sprite; }
  update(o: ViewObject): void {
    toPosition(o.position, this.object.position);
    const [left, right] = this.world.sideRoom(this.object.position);
    this.text.set(o.text ?? '', o.scale[1], this.world.perPixel(this.object.position), left, right);
  }
  dispose(): void { this.text.dispose(); }
}
