// Ball skins and glows, drawn in code on canvases: no image files to download.
import { CanvasTexture, SRGBColorSpace, type Texture } from 'three';
import { newCanvas } from './canvas';

/** Colour of each juggler level (1..5), shared by balls, glows and outfits. */
export const LEVEL_COLORS = ['#ffffff', '#42a5f5', '#ef5350', '#ffca28', '#ab47bc'];

/** The level materials of the juggler template ("Ball_Level1".."Outfit_Level5"): each wears its level's colour. */
const LEVEL_MATERIALS = new Map<string, number>();
for (let level = 0; level < LEVEL_COLORS.length; level++) {
  for (const part of ['Ball', 'Glow', 'Outfit']) LEVEL_MATERIALS.set(`${part}_Level${level + 1}`, level);
}

/** The colour of a level material; `fallback` for any other. */
export function levelColor(material: string | null, fallback = LEVEL_COLORS[0]): string {
  const level = material === null ? undefined : LEVEL_MATERIALS.get(material);
  return level === undefined ? fallback : LEVEL_COLORS[level];
}

function canvas(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const c = newCanvas();
  c.width = width;
  c.height = height;
  return [c, c.getContext('2d')!];
}

function texture(c: HTMLCanvasElement): Texture {
  const t = new CanvasTexture(c);
  t.colorSpace = SRGBColorSpace;
  t.anisotropy = 4;
  return t;
}

/** A classic panelled football on an equirectangular map, with the level's colour for panels. */
function football(panel: string, base = '#ffffff'): Texture {
  const [c, g] = canvas(256, 128);
  g.fillStyle = base;
  g.fillRect(0, 0, 256, 128);
  g.fillStyle = panel === '#ffffff' ? '#222222' : panel;
  const pentagon = (x: number, y: number, r: number) => {
    g.beginPath();
    for (let i = 0; i < 5; i++) {
      const a = -Math.PI / 2 + (i * 2 * Math.PI) / 5;
      g.lineTo(x + r * Math.cos(a), y + r * Math.sin(a) * 0.9);
    }
    g.closePath();
    g.fill();
  };
  for (let i = 0; i < 5; i++) {
    pentagon(25 + i * 51, 40, 14);
    pentagon(50 + i * 51, 88, 14);
  }
  g.fillRect(0, 0, 256, 9);
  g.fillRect(0, 119, 256, 9);
  g.strokeStyle = 'rgba(0,0,0,.35)';
  g.lineWidth = 2;
  for (let i = 0; i < 10; i++) {
    g.beginPath();
    g.moveTo(i * 25.6, 0);
    g.lineTo(i * 25.6 + 12, 128);
    g.stroke();
  }
  return texture(c);
}

function watermelon(): Texture {
  const [c, g] = canvas(256, 128);
  g.fillStyle = '#2e7d32';
  g.fillRect(0, 0, 256, 128);
  g.fillStyle = '#9ccc65';
  for (let i = 0; i < 12; i++) {
    g.beginPath();
    const x = i * 21.3;
    g.moveTo(x, 0);
    for (let y = 0; y <= 128; y += 8) g.lineTo(x + 4 + Math.sin(y / 9 + i) * 3, y);
    g.lineTo(x + 9, 128);
    for (let y = 128; y >= 0; y -= 8) g.lineTo(x + 10 + Math.sin(y / 9 + i) * 3, y);
    g.fill();
  }
  return texture(c);
}

function tiger(): Texture {
  const [c, g] = canvas(256, 128);
  g.fillStyle = '#fb8c00';
  g.fillRect(0, 0, 256, 128);
  g.fillStyle = '#1a1a1a';
  for (let i = 0; i < 16; i++) {
    const x = i * 16 + 4;
    g.beginPath();
    g.moveTo(x, 0);
    g.quadraticCurveTo(x + 10, 40, x - 2, 64);
    g.quadraticCurveTo(x + 12, 90, x + 2, 128);
    g.lineTo(x + 6, 128);
    g.quadraticCurveTo(x + 16, 90, x + 5, 64);
    g.quadraticCurveTo(x + 14, 40, x + 5, 0);
    g.fill();
  }
  g.fillStyle = '#fff3e0';
  g.fillRect(0, 110, 256, 18);
  return texture(c);
}

function smiley(): Texture {
  const [c, g] = canvas(256, 128);
  g.fillStyle = '#ffeb3b';
  g.fillRect(0, 0, 256, 128);
  // The face sits on the side facing the players' line, around u = 0.25.
  g.fillStyle = '#3e2723';
  g.beginPath(); g.ellipse(54, 50, 5, 9, 0, 0, Math.PI * 2); g.fill();
  g.beginPath(); g.ellipse(74, 50, 5, 9, 0, 0, Math.PI * 2); g.fill();
  g.lineWidth = 5;
  g.strokeStyle = '#3e2723';
  g.beginPath(); g.arc(64, 64, 20, 0.15 * Math.PI, 0.85 * Math.PI); g.stroke();
  g.beginPath(); g.ellipse(182, 50, 5, 9, 0, 0, Math.PI * 2); g.fill();
  g.beginPath(); g.ellipse(202, 50, 5, 9, 0, 0, Math.PI * 2); g.fill();
  g.beginPath(); g.arc(192, 64, 20, 0.15 * Math.PI, 0.85 * Math.PI); g.stroke();
  return texture(c);
}

function wheel(): Texture {
  const [c, g] = canvas(256, 128);
  g.fillStyle = '#263238';
  g.fillRect(0, 0, 256, 128);
  g.fillStyle = '#455a64';
  for (let x = 0; x < 256; x += 12) g.fillRect(x, 0, 6, 128);
  g.fillStyle = '#cfd8dc';
  g.fillRect(0, 54, 256, 20);
  return texture(c);
}

function glow(color: string): Texture {
  const [c, g] = canvas(64, 64);
  const gradient = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  gradient.addColorStop(0, color);
  gradient.addColorStop(0.4, color + '88');
  gradient.addColorStop(1, color + '00');
  g.fillStyle = gradient;
  g.fillRect(0, 0, 64, 64);
  return texture(c);
}

/** A soft round spot for particles, tinted by the material colour. */
export function spotTexture(): Texture {
  const [c, g] = canvas(64, 64);
  const gradient = g.createRadialGradient(32, 32, 0, 32, 32, 32);
  gradient.addColorStop(0, 'rgba(255,255,255,1)');
  gradient.addColorStop(0.5, 'rgba(255,255,255,.5)');
  gradient.addColorStop(1, 'rgba(255,255,255,0)');
  g.fillStyle = gradient;
  g.fillRect(0, 0, 64, 64);
  return texture(c);
}

/** Textures by material id, made on first use and shared. */
export class SkinLibrary {
  private readonly textures = new Map<string, Texture>();

  /** The map for a ball material ("Ball_Level1".."Ball_Level5", "Skin_Watermelon", ...). */
  ball(material: string | null): Texture {
    const id = material ?? 'Ball_Level1';
    return this.get(id, () => {
      if (LEVEL_MATERIALS.has(id)) return football(levelColor(id));
      switch (id) {
        case 'Skin_Watermelon': return watermelon();
        case 'Skin_Tiger': return tiger();
        case 'Skin_Smiley': return smiley();
        case 'Skin_Whell': return wheel();
        default: return football('#ffffff');
      }
    });
  }

  /** The halo of a glow, white: each glow tints it with its level's colour. */
  halo(): Texture { return this.get('halo', () => glow('#ffffff')); }

  private get(key: string, make: () => Texture): Texture {
    let t = this.textures.get(key);
    if (!t) this.textures.set(key, (t = make()));
    return t;
  }

  dispose(): void {
    for (const t of this.textures.values()) t.dispose();
    this.textures.clear();
  }
}
