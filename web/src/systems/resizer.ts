import type { PerspectiveCamera, WebGLRenderer } from 'three';

/** Keeps the canvas, the renderer and the camera's aspect in step with the stage's size. */
export class Resizer {
  private readonly observer: ResizeObserver;

  constructor(private readonly stage: HTMLElement, private readonly camera: PerspectiveCamera,
              private readonly renderer: WebGLRenderer) {
    this.observer = new ResizeObserver(() => this.fit());
    this.observer.observe(stage);
    this.fit();
  }

  fit(): void {
    const width = Math.max(1, this.stage.clientWidth);
    const height = Math.max(1, this.stage.clientHeight);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
    this.renderer.setSize(width, height, false);
  }

  dispose(): void { this.observer.disconnect(); }
}
