// A floating money text (the core's TextMesh of a "MoneyEarn" object) as a camera-facing sprite.
import { CanvasTexture, SRGBColorSpace, Sprite, SpriteMaterial, type Object3D } from 'three';

/** World height of the text at scale 1. */
const HEIGHT = 0.55;

export class MoneyText {
  readonly sprite: Sprite;
  private readonly canvas = document.createElement('canvas');
  private readonly texture: CanvasTexture;
  private readonly material: SpriteMaterial;
  private text = '';
  private aspect = 1;

  constructor() {
    this.canvas.width = 256;
    this.canvas.height = 64;
    this.texture = new CanvasTexture(this.canvas);
    this.texture.colorSpace = SRGBColorSpace;
    this.material = new SpriteMaterial({ map: this.texture, transparent: true, depthTest: false });
    this.sprite = new Sprite(this.material);
    this.sprite.renderOrder = 10;
  }

  set(text: string, scale: number): void {
    if (text !== this.text) {
      this.text = text;
      this.draw();
    }
    const s = Math.max(0, scale) * HEIGHT;
    this.sprite.scale.set(s * this.aspect, s, 1);
  }

  private draw(): void {
    const g = this.canvas.getContext('2d')!;
    g.clearRect(0, 0, this.canvas.width, this.canvas.height);
    g.font = 'bold 44px system-ui, sans-serif';
    const width = Math.min(this.canvas.width - 8, g.measureText(this.text).width + 12);
    this.aspect = this.canvas.width / this.canvas.height;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.lineWidth = 8;
    g.strokeStyle = '#1b5e20';
    g.strokeText(this.text, 128, 34, width);
    g.fillStyle = '#b9f6ca';
    g.fillText(this.text, 128, 34, width);
    this.texture.needsUpdate = true;
  }

  addTo(parent: Object3D): void { parent.add(this.sprite); }
  removeFrom(parent: Object3D): void { parent.remove(this.sprite); }

  dispose(): void {
    this.texture.dispose();
    this.material.dispose();
  }
}
