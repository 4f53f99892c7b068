import { ACESFilmicToneMapping, SRGBColorSpace, WebGLRenderer } from 'three';

/** The WebGL renderer on the page's canvas. */
export function createRenderer(canvas: HTMLCanvasElement): WebGLRenderer {
  const renderer = new WebGLRenderer({ canvas, antialias: true, powerPreference: 'high-performance' });
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  renderer.shadowMap.enabled = false;  // a phone's budget goes to the jugglers, not to shadows
  return renderer;
}
