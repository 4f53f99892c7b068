// The QR encoder of the export dialog, bundled apart from the page (qr.<hash>.js): few visits
// ever export, so its bytes are fetched the first time one does.
import qrcode from 'qrcode-generator';

/** A QR code of the text, one pixel per module (the page scales it up), with its quiet zone. */
export function drawQr(canvas: HTMLCanvasElement, text: string): void {
  const qr = qrcode(0, 'L');
  qr.addData(text, 'Byte');
  qr.make();
  const n = qr.getModuleCount();
  const margin = 4;
  canvas.width = canvas.height = n + 2 * margin;
  const g = canvas.getContext('2d')!;
  g.fillStyle = '#fff';
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = '#000';
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (qr.isDark(r, c)) g.fillRect(c + margin, r + margin, 1, 1);
  canvas.dataset.modules = String(n);
}
