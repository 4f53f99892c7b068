// Draws the app's icons (a football over a sky-blue tile) as PNG files: the home-screen icon and
// its maskable variant, at the sizes the web app manifest lists. No image files are kept in the
// repository; the build calls drawIcons().
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const CRC_TABLE = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** An RGBA image as a PNG file. */
export function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;   // bit depth
  header[9] = 6;   // RGBA
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;  // no filter
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const SKY_TOP = [79, 179, 255];
const SKY_BOTTOM = [29, 111, 214];
const GRASS = [67, 190, 98];

/** Distance from (x, y) to a regular pentagon of circumradius r at (cx, cy), negative inside. */
function pentagon(x, y, cx, cy, r, turn) {
  let d = -Infinity;
  for (let i = 0; i < 5; i++) {
    const a = turn + (i * 2 * Math.PI) / 5;
    d = Math.max(d, (x - cx) * Math.cos(a) + (y - cy) * Math.sin(a) - r * Math.cos(Math.PI / 5));
  }
  return d;
}

/** The colour at (u, v) in 0..1 of the icon; `scale` shrinks the picture for the maskable safe zone. */
function colourAt(u, v, scale, rounded) {
  if (rounded) {
    const q = 0.18;  // corner radius
    const dx = Math.max(q - u, 0, u - (1 - q));
    const dy = Math.max(q - v, 0, v - (1 - q));
    if (dx * dx + dy * dy > q * q) return null;
  }
  const x = (u - 0.5) / scale;
  const y = (v - 0.5) / scale;
  let c = SKY_TOP.map((t, i) => t + (SKY_BOTTOM[i] - t) * v);
  // A strip of pitch under the ball.
  if (y > 0.26 + 0.04 * Math.cos(x * 3)) c = GRASS.map((g) => g * (1 - 0.15 * (y - 0.26)));
  // The ball's shadow, then the ball.
  const sx = x / 0.34;
  const sy = (y - 0.3) / 0.07;
  if (sx * sx + sy * sy < 1) c = c.map((t) => t * 0.7);
  const bx = x;
  const by = y + 0.03;
  const r = Math.hypot(bx, by);
  if (r < 0.3) {
    let ball = [250, 250, 250];
    const panels = [[0, 0, 0.1, -Math.PI / 2]];
    for (let i = 0; i < 5; i++) {
      const a = -Math.PI / 2 + (i * 2 * Math.PI) / 5;
      panels.push([Math.cos(a) * 0.245, Math.sin(a) * 0.245, 0.085, a + Math.PI]);
    }
    for (const [px, py, pr, turn] of panels) if (pentagon(bx, by, px, py, pr, turn) < 0) ball = [33, 33, 33];
    // Light from the top left.
    const shade = 0.78 + 0.22 * Math.max(0, 1 - Math.hypot(bx + 0.1, by + 0.12) / 0.36);
    c = ball.map((t) => t * shade);
    if (r > 0.285) c = [30, 40, 60];
  }
  return c;
}

function draw(size, { maskable }) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = 4;  // samples per axis
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const c = colourAt((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, maskable ? 0.78 : 1, !maskable);
          if (!c) continue;
          r += c[0]; g += c[1]; b += c[2]; a++;
        }
      }
      const at = (py * size + px) * 4;
      if (a) { rgba[at] = r / a; rgba[at + 1] = g / a; rgba[at + 2] = b / a; }
      rgba[at + 3] = Math.round((255 * a) / (n * n));
    }
  }
  return encodePng(size, size, rgba);
}

/** The icons the manifest lists and the page's own small one (its tab), written into `folder`. */
export const ICONS = [
  { file: 'icon-48.png', size: 48, maskable: false },
  { file: 'icon-192.png', size: 192, maskable: false },
  { file: 'icon-512.png', size: 512, maskable: false },
  { file: 'icon-maskable-512.png', size: 512, maskable: true },
  { file: 'apple-touch-icon.png', size: 180, maskable: true },
];

export function drawIcons(folder) {
  for (const icon of ICONS) writeFileSync(join(folder, icon.file), draw(icon.size, icon));
}
