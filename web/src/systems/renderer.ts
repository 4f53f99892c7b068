import { ACESFilmicToneMapping, SRGBColorSpace, WebGLRenderer } from 'three';

/** The most device pixels a CSS pixel is drawn with: a phone's third pixel costs the GPU more
 *  than the eye sees. */
export const MAX_PIXEL_RATIO = 2;

/** Multisampling only where pixels are big enough for stair-stepped edges to show: at two
 *  device pixels a CSS pixel and more (phones) the samples cost the GPU half its frame and
 *  change nothing a player sees. */
export function wantsAntialias(devicePixelRatio: number): boolean {
  return devicePixelRatio < MAX_PIXEL_RATIO;
}

/** The WebGL renderer on the page's canvas (or the worker's OffscreenCanvas standing for it). */
export function createRenderer(canvas: HTMLCanvasElement | OffscreenCanvas, devicePixelRatio: number): WebGLRenderer {
  const renderer = new WebGLRenderer({
    canvas, antialias: wantsAntialias(devicePixelRatio), powerPreference: 'high-performance',
  });
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  renderer.shadowMap.enabled = false;  // a phone's budget goes to the jugglers, not to shadows
  return renderer;
}
