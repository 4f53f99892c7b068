// A floating money text (the core's TextMesh of a "MoneyEarn" object) as a camera-facing sprite.
// The core places it, pops it, lifts it and shrinks it away; the page only decides its look:
// outlined text kept readable on a phone however far the camera is, fading as it climbs and
// shrinks, and nudged sideways so texts of the same moment do not sit on top of each other.
import { CanvasTexture, SRGBColorSpace, Sprite, SpriteMaterial } from 'three';
import { newCanvas } from './canvas';

/** World height of the text at scale 1, as near cameras see it. */
const HEIGHT = 0.55;
/** On-screen height of the text at scale 1, in CSS pixels, for far and near cameras. */
const MIN_PIXELS = 26;
const MAX_PIXELS = 34;
/** Risen this many of its own heights, a text has faded to FADED: the newest read clearest. */
const FADE_RISE = 4;
const FADED = 0.45;
/** Largest sideways nudge, in text widths, either way. */
const SPREAD = 0.3;
/** Canvas height of a label; the width follows the text. */
const CANVAS_HEIGHT = 80;
/** Labels kept drawn once no text shows them: the amounts repeat, so most are reused. */
const SPARE_LABELS = 48;

interface Label { texture: CanvasTexture; aspect: number; users: number; }

/** The drawn labels, one texture per amount, shared by every text that shows it. */
export class MoneyLabels {
  private readonly labels = new Map<string, Label>();

  acquire(text: string): Label {
    let label = this.labels.get(text);
    if (!label) this.labels.set(text, (label = drawLabel(text)));
    label.users++;
    return label;
  }

  release(label: Label): void {
    label.users--;
    if (this.labels.size <= SPARE_LABELS) return;
    for (const [text, l] of this.labels) {
      if (l.users > 0) continue;
      l.texture.dispose();
      this.labels.delete(text);
      if (this.labels.size <= SPARE_LABELS) break;
    }
  }

  dispose(): void {
    for (const l of this.labels.values()) l.texture.dispose();
    this.labels.clear();
  }
}

function drawLabel(text: string): Label {
  const canvas = newCanvas();
  const g = canvas.getContext('2d')!;
  const font = `900 ${Math.round(CANVAS_HEIGHT * 0.62)}px system-ui, sans-serif`;
  g.font = font;
  const outline = Math.round(CANVAS_HEIGHT * 0.12);
  canvas.width = Math.min(640, Math.ceil(g.measureText(text).width + outline * 2 + 4));
  canvas.height = CANVAS_HEIGHT;
  g.font = font;  // resizing the canvas reset it
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.lineJoin = 'round';
  const x = canvas.width / 2;
  const y = CANVAS_HEIGHT * 0.54;
  // A dark outline, wide enough to read against grass, floor, players and sky alike.
  g.lineWidth = outline;
  g.strokeStyle = '#0b2e13';
  g.strokeText(text, x, y);
  g.fillStyle = '#7dff9a';
  g.fillText(text, x, y);
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  return { texture, aspect: canvas.width / CANVAS_HEIGHT, users: 0 };
}

/** Where a text stands with MoneyDeclutter: not judged yet, drawn, or left undrawn for good. */
const enum Judged { No, Shown, Dropped }

/** Where a money text stands this frame: the core's scale, world units a CSS pixel spans there,
 *  and CSS pixels from there to the screen's left and right sides. Its owner fills one record in
 *  place each frame: numbers handed to a call that is not inlined are boxed, one object each. */
export interface TextRoom { scale: number; perPixel: number; left: number; right: number; }

export class MoneyText {
  readonly sprite: Sprite;
  /** Its box on screen this frame (CSS pixels from the canvas's top left), set by `place`. */
  readonly box: ScreenBox = { left: 0, top: 0, right: 0, bottom: 0 };
  /** MoneyDeclutter's verdict, kept with the text so judging a frame allocates nothing. */
  judged = Judged.No;
  private readonly material: SpriteMaterial;
  private label: Label | null = null;
  private text = '';
  private peak = 0;
  private startY: number | null = null;
  private nudge = 0;
  /** Its size on screen at full scale (CSS pixels), as last set. */
  private pixelWidth = 0;
  private pixelHeight = 0;

  constructor(private readonly labels: MoneyLabels) {
    this.material = new SpriteMaterial({ transparent: true, depthTest: false, depthWrite: false });
    this.sprite = new Sprite(this.material);
    this.sprite.renderOrder = 10;
  }

  /** Makes it a new text; `seed` picks the sideways nudge: texts made one after another land apart. */
  reset(seed: number): this {
    // Drawn once MoneyDeclutter has found it room.
    this.sprite.visible = false;
    this.judged = Judged.No;
    this.peak = 0;
    this.startY = null;
    this.sprite.center.set(0.5, 0.5);
    // Golden-ratio steps spread consecutive seeds evenly over the range.
    const step = (((seed * 0.618034) % 1) + 1) % 1;
    this.nudge = (step * 2 - 1) * SPREAD;
    return this;
  }

  /** Shows `text` where `room` says (the sprite is placed first). */
  set(text: string, room: TextRoom): void {
    const { scale, perPixel, left, right } = room;
    if (text !== this.text) {
      this.text = text;
      if (this.label) this.labels.release(this.label);
      this.label = this.labels.acquire(text);
      this.material.map = this.label.texture;
      this.material.needsUpdate = true;
    }
    const s = Math.max(0, scale);
    // Fades as the core shrinks it away; growing in, it shows at full strength.
    this.peak = Math.max(this.peak, s);
    const height = Math.min(MAX_PIXELS * perPixel, Math.max(MIN_PIXELS * perPixel, HEIGHT));
    this.startY ??= this.sprite.position.y;
    const risen = Math.min(1, Math.max(0, (this.sprite.position.y - this.startY) / (FADE_RISE * height)));
    this.material.opacity = (this.peak > 0 ? s / this.peak : 0) * (1 - (1 - FADED) * risen);
    const width = height * s * (this.label?.aspect ?? 1);
    this.sprite.scale.set(width, height * s, 1);
    // Judged at full size, not as it pops in.
    const full = Math.max(1, s);
    this.pixelHeight = (height * full) / Math.max(perPixel, 1e-9);
    this.pixelWidth = this.pixelHeight * (this.label?.aspect ?? 1);
    // The nudge never pushes a text off the screen's side (a player near the edge keeps it whole).
    const pixels = width / Math.max(perPixel, 1e-9);
    const anchor = 0.5 + this.nudge;
    const lowest = pixels > 0 ? 1 - right / pixels : anchor;
    const highest = pixels > 0 ? left / pixels : anchor;
    this.sprite.center.x = lowest <= highest ? Math.min(highest, Math.max(lowest, anchor)) : anchor;
  }

  /** Sets its box for its position showing at (`x`, `y`) CSS pixels. */
  place(x: number, y: number): void {
    this.box.left = x - this.sprite.center.x * this.pixelWidth;
    this.box.top = y - this.sprite.center.y * this.pixelHeight;
    this.box.right = this.box.left + this.pixelWidth;
    this.box.bottom = this.box.top + this.pixelHeight;
  }

  /** Lets its label go; the text waits in its pool for the next `reset`. */
  release(): void {
    if (this.label) this.labels.release(this.label);
    this.label = null;
    this.text = '';
    this.sprite.visible = false;
  }

  dispose(): void {
    this.release();
    this.material.dispose();
  }
}

/** The money texts not on screen, kept for the next pops: a pop takes one rather than making a
 *  sprite and a material. */
export class MoneyTextPool {
  private readonly free: MoneyText[] = [];

  constructor(private readonly labels: MoneyLabels) {}

  take(seed: number): MoneyText { return (this.free.pop() ?? new MoneyText(this.labels)).reset(seed); }

  give(text: MoneyText): void {
    text.release();
    this.free.push(text);
  }

  dispose(): void {
    for (const t of this.free) t.dispose();
    this.free.length = 0;
  }
}

/** A box on the screen, in CSS pixels from the canvas's top left. */
export interface ScreenBox { left: number; top: number; right: number; bottom: number; }

/** Money texts drawn at once, at most: more than this is a wall of numbers, not news. */
const MAX_SHOWN = 6;
/** Room kept between two texts (CSS pixels). */
const GAP = 2;

const overlap = (a: ScreenBox, b: ScreenBox) =>
  a.left < b.right + GAP && b.left < a.right + GAP && a.top < b.bottom + GAP && b.top < a.bottom + GAP;

/** A new text keeps clear of the path it is about to rise along: this many of its heights above it. */
const PATH = 2;

/** Keeps the money texts readable: a few at a time, none on another or under a control. A text
 *  is judged when it first shows, with the path it rises along: one that would meet a text
 *  already shown, or comes past MAX_SHOWN, is not drawn at all, so nothing flickers in and out.
 *  A shown text that still meets an older one, or rises into a control, goes. What was earned is
 *  the core's business; this only decides what is drawn. */
export class MoneyDeclutter {
  /** The boxes kept this frame: the first `kept` entries. */
  private readonly boxes: ScreenBox[] = [];
  private kept = 0;
  private readonly path: ScreenBox = { left: 0, top: 0, right: 0, bottom: 0 };

  /** The first `count` of `texts`, in the order they were made, placed for this frame;
   *  `controls` are the boxes a text may not pass under. */
  apply(texts: readonly MoneyText[], count: number, controls: readonly ScreenBox[]): void {
    this.kept = 0;
    for (let i = 0; i < count; i++) {
      const text = texts[i];
      if (text.judged !== Judged.Shown) continue;
      if (this.clear(text.box, controls)) this.keep(text.box);
      else this.drop(text);
    }
    for (let i = 0; i < count; i++) {
      const text = texts[i];
      if (text.judged !== Judged.No) continue;
      const box = text.box;
      const path = this.path;
      path.left = box.left;
      path.right = box.right;
      path.bottom = box.bottom;
      path.top = box.top - PATH * (box.bottom - box.top);
      if (this.kept >= MAX_SHOWN || !this.clear(path, controls)) {
        this.drop(text);
        continue;
      }
      text.judged = Judged.Shown;
      text.sprite.visible = true;
      this.keep(box);
    }
  }

  /** How many texts are drawn now. */
  get count(): number { return this.kept; }

  /** The boxes of the texts drawn now (for the tests). */
  shownBoxes(): ScreenBox[] { return this.boxes.slice(0, this.kept).map((b) => ({ ...b })); }

  private clear(box: ScreenBox, controls: readonly ScreenBox[]): boolean {
    for (let i = 0; i < this.kept; i++) if (overlap(this.boxes[i], box)) return false;
    for (let i = 0; i < controls.length; i++) if (overlap(controls[i], box)) return false;
    return true;
  }

  private keep(box: ScreenBox): void { this.boxes[this.kept++] = box; }

  private drop(text: MoneyText): void {
    text.judged = Judged.Dropped;
    text.sprite.visible = false;
  }
}
