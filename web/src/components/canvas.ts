// Canvases for the textures the page draws in code.

/** A canvas to draw a texture on: the page's own where there is a document, an OffscreenCanvas
 *  in the worker that draws the scene (three.js and the 2D context treat both alike). */
export function newCanvas(): HTMLCanvasElement {
  return typeof document === 'undefined' ? new OffscreenCanvas(1, 1) as unknown as HTMLCanvasElement : document.createElement('canvas');
}
