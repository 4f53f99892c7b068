// Taps and drags on the 3D view go to the core's play area object by name, with the pointer's
// position in the core's screen space (pixels, origin bottom left). Mouse and touch alike.
import { PointerKind, type Core } from '../core/Core';

export const PLAY_AREA = 'PlayArea';

export class Input {
  private activePointer: number | null = null;
  private lastX = 0;
  private lastY = 0;

  constructor(private readonly canvas: HTMLCanvasElement, private readonly core: Core) {
    canvas.addEventListener('pointerdown', this.down);
    canvas.addEventListener('pointermove', this.move);
    canvas.addEventListener('pointerup', this.up);
    canvas.addEventListener('pointercancel', this.up);
    window.addEventListener('keydown', this.key);
  }

  private screen(e: PointerEvent): [number, number] {
    const rect = this.canvas.getBoundingClientRect();
    return [e.clientX - rect.left, rect.height - (e.clientY - rect.top)];
  }

  private readonly down = (e: PointerEvent) => {
    if (this.activePointer !== null) return;
    this.activePointer = e.pointerId;
    this.canvas.setPointerCapture?.(e.pointerId);
    [this.lastX, this.lastY] = this.screen(e);
    this.core.pointer(PointerKind.Down, PLAY_AREA, this.lastX, this.lastY);
    e.preventDefault();
  };

  private readonly move = (e: PointerEvent) => {
    if (e.pointerId !== this.activePointer) return;
    const [x, y] = this.screen(e);
    this.core.pointer(PointerKind.Drag, PLAY_AREA, x, y, x - this.lastX, y - this.lastY);
    this.lastX = x;
    this.lastY = y;
  };

  private readonly up = (e: PointerEvent) => {
    if (e.pointerId !== this.activePointer) return;
    this.activePointer = null;
    const [x, y] = this.screen(e);
    this.core.pointer(PointerKind.Up, PLAY_AREA, x, y);
  };

  private readonly key = (e: KeyboardEvent) => {
    // Backquote belongs to the developer console.
    if (e.repeat || e.target instanceof HTMLInputElement || e.key === '`') return;
    this.core.key(e.key === ' ' ? 'space' : e.key.toLowerCase());
  };

  dispose(): void {
    this.canvas.removeEventListener('pointerdown', this.down);
    this.canvas.removeEventListener('pointermove', this.move);
    this.canvas.removeEventListener('pointerup', this.up);
    this.canvas.removeEventListener('pointercancel', this.up);
    window.removeEventListener('keydown', this.key);
  }
}
