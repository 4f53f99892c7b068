import { Vector3, type PerspectiveCamera, type WebGLRenderer } from 'three';
import { PixelRatio } from './pixelRatio';
import { MAX_PIXEL_RATIO } from './renderer';
import { middleOf } from './stage';

/** Keeps the canvas, the renderer and the camera's aspect in step with the stage's size, and the
 *  drawing buffer's pixels with the frame rate. Without a stage (in the worker that draws the
 *  scene) the page hands the size on through `resize`. */
export class Resizer {
  private readonly observer: ResizeObserver | null = null;
  readonly pixels: PixelRatio;
  private lastDrawn = -1;
  private width = 1;
  private height = 1;

  constructor(stage: HTMLElement | null, private readonly camera: PerspectiveCamera,
              private readonly renderer: WebGLRenderer, devicePixelRatio: number) {
    this.pixels = new PixelRatio(devicePixelRatio, MAX_PIXEL_RATIO);
    if (stage) {
      this.observer = new ResizeObserver(() => this.resize(stage.clientWidth, stage.clientHeight));
      this.observer.observe(stage);
      this.resize(stage.clientWidth, stage.clientHeight);
    } else {
      this.fit();
    }
  }

  resize(width: number, height: number): void {
    this.width = Math.max(1, width);
    this.height = Math.max(1, height);
    this.fit();
  }

  fit(): void {
    const { width, height } = this;
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.renderer.setPixelRatio(this.pixels.ratio);
    this.renderer.setSize(width, height, false);
  }

  /** Call after each frame drawn at the display's pace. */
  drawn(now: number): void {
    if (this.lastDrawn >= 0 && this.pixels.frame(now - this.lastDrawn)) this.fit();
    this.lastDrawn = now;
  }

  dispose(): void { this.observer?.disconnect(); }
}

/** The camera rig stands this high above the floor it shows (the core's camera height rule). */
const RIG_HEIGHT = 23.5;
/** Half the width to keep in view around the floor's centre: the jugglers' circle (players
 *  5 units out) and a player's width beyond it. */
const HALF_WIDTH = 5.9;
/** Aim at the players' waists, not their feet. */
const AIM_HEIGHT = 0.9;
const MIN_ZOOM = 1;
const MAX_ZOOM = 2.4;

/** Frames the core's camera for the page: the core decides where the camera is and where it
 *  looks; the page zooms so the jugglers' circle fills the play area's width and shifts the
 *  picture so the circle sits in the middle of the play area, between the HUD's bands. */
export class CameraFraming {
  private readonly target = new Vector3();
  private zoom = 1;
  private shift = 0;
  private middle = -1;
  private frames = 0;
  /** The stage's size, as its observer last reported it: read each frame after the HUD's
   *  writes, the size would force a layout. */
  private width = 0;
  private height = 0;
  private readonly observer: ResizeObserver | null = null;

  /** Without the stage (in the worker that draws the scene) the page hands on its size through
   *  `resize`; without the play area (until the HUD is built, and in the worker), its place
   *  through `playMiddle`. */
  constructor(stage: HTMLElement | null, public play: HTMLElement | null) {
    if (!stage) return;
    this.resize(stage.clientWidth, stage.clientHeight);
    this.observer = new ResizeObserver(() => this.resize(stage.clientWidth, stage.clientHeight));
    this.observer.observe(stage);
  }

  resize(width: number, height: number): void {
    this.width = width;
    this.height = height;
  }

  /** The play area's middle, pixels from the stage's top. */
  playMiddle(middle: number): void { this.middle = middle; }

  /** Call after the world has placed the camera; takes effect from the next frame drawn. */
  update(camera: PerspectiveCamera): void {
    const { width, height } = this;
    if (height <= 0 || width <= 0) return;
    camera.updateMatrixWorld();
    this.target.set(0, camera.position.y - RIG_HEIGHT + AIM_HEIGHT, 0).applyMatrix4(camera.matrixWorldInverse);
    const depth = -this.target.z;
    if (depth <= 0) return;
    const tanHalf = Math.tan((camera.fov * Math.PI) / 360);
    const zoom = Math.max(MIN_ZOOM, Math.min(MAX_ZOOM, (depth * tanHalf * camera.aspect) / HALF_WIDTH));
    // Where the target falls (pixels from the top) at that zoom, and where the play area's middle is.
    const ndcY = (this.target.y / depth / tanHalf) * zoom;
    const at = height / 2 - (ndcY * height) / 2;
    // The play area's place is read now and then: reading it forces a layout.
    if (this.play && (this.middle < 0 || ++this.frames % 15 === 0)) this.middle = middleOf(this.play);
    if (this.middle < 0) return;
    const shift = Math.round(at - this.middle);
    if (Math.abs(zoom - this.zoom) < 0.002 && shift === this.shift && camera.view?.enabled) return;
    this.zoom = zoom;
    this.shift = shift;
    camera.zoom = zoom;
    camera.setViewOffset(width, height, 0, shift, width, height);
  }

  dispose(): void { this.observer?.disconnect(); }
}
