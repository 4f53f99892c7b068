// Settings' "Export progress" and "Import progress": the player's progress as a save code to copy,
// download or scan from a QR code, and a code (pasted or from a file) put in place of this
// browser's progress. The code's format and every check of it live in the core; the page only
// carries text to and from it and asks before anything is replaced.
import type { TamberModule } from '../core/Core';
import { lastKeptCopy, putBack } from '../systems/storage';
import { el, setShown, setText } from './dom';
import { closeIcon } from './icons';

/** The module's progress-transfer calls (app/web/WebMain.cpp) and the storage's settle promise. */
interface SaveCodeModule extends TamberModule {
  _tamber_save_export?(): number;
  _tamber_save_check?(codeUnits: number): number;
  _tamber_save_import?(codeUnits: number): number;
  _tamber_save_hold?(): void;
  UTF8ToString?(pointer: number): string;
  tamberStorageSettled?(): Promise<void>;
}

/** What the core says of a code it checked (SaveContents::SummaryJson). */
interface Checked {
  ok: boolean;
  error?: string;
  money?: number;
  floor?: number;
  floors?: number;
  skins?: string[];
  level?: number | null;
  code?: string;
  kept?: string;
}

/** Longest file read as a code: a real one is a few kilobytes. */
const MAX_FILE_BYTES = 64 * 1024;

const STYLE = `
.progress-actions { display: flex; gap: 8px; margin-top: 12px; flex-wrap: wrap; }
.progress-actions button, .progress .actions button, .progress .file {
  flex: 1; min-height: 40px; border-radius: 10px; border: none; font: inherit; font-weight: 700;
  background: #3b6fd8; color: #fff; padding: 6px 10px; cursor: pointer; text-align: center;
}
.progress .actions { display: flex; gap: 8px; margin-top: 8px; flex-wrap: wrap; }
.progress .actions button.danger { background: #c8402f; }
.progress button:disabled { opacity: 0.45; cursor: default; }
.progress textarea { width: 100%; box-sizing: border-box; min-height: 84px; font: 11px/1.3 monospace;
  word-break: break-all; border-radius: 8px; border: 1px solid #9aa; padding: 6px; resize: vertical; }
.progress .qr { display: block; margin: 8px auto 0; image-rendering: pixelated; background: #fff;
  width: min(100%, 300px); height: auto; }
.progress .message { margin-top: 8px; min-height: 1.2em; white-space: pre-line; }
.progress .message.error { color: #c8402f; font-weight: 700; }
.progress .file input { display: none; }
`;

function button(parent: HTMLElement, text: string, action: string, className = ''): HTMLButtonElement {
  const b = el('button', className, parent);
  b.type = 'button';
  b.textContent = text;
  b.dataset.progress = action;
  return b;
}

declare const __QR_MODULE__: string;
let qrModule: Promise<typeof import('./qr')> | null = null;
/** The QR encoder, fetched the first time a code is exported. */
function loadQr(): Promise<typeof import('./qr')> {
  qrModule ??= import(/* webpackIgnore: true */ new URL(__QR_MODULE__, document.baseURI).href);
  return qrModule;
}

function describe(c: Checked): string {
  const skins = c.skins?.length ? c.skins.join(', ') : 'none';
  const level = c.level ?? '–';
  return `This code holds:\nmoney $${Math.trunc(c.money ?? 0).toLocaleString('en-US')}\n` +
    `floor ${c.floor} of ${c.floors} owned\nskins: ${skins}\nlevel ${level}`;
}

/** One card over the game, page-driven (the core knows nothing of it). */
class Dialog {
  readonly overlay: HTMLElement;
  readonly body: HTMLElement;
  readonly message: HTMLElement;

  constructor(layer: HTMLElement, title: string, name: string) {
    this.overlay = el('div', 'overlay progress hidden', layer);
    this.overlay.dataset.progressDialog = name;
    const card = el('div', 'card', this.overlay);
    const head = el('div', 'head', card);
    el('h2', '', head).textContent = title;
    const close = el('button', 'close', head);
    close.type = 'button';
    close.setAttribute('aria-label', 'Close');
    close.dataset.progress = 'close';
    close.innerHTML = closeIcon;
    close.addEventListener('click', () => this.show(false));
    this.body = el('div', 'body', card);
    this.message = el('div', 'message', card);
  }

  show(open: boolean): void { setShown(this.overlay, open); }

  say(text: string, error = false): void {
    setText(this.message, text);
    this.message.classList.toggle('error', error);
  }
}

export class ProgressTransfer {
  private readonly exportDialog: Dialog;
  private readonly importDialog: Dialog;

  /** Adds the two buttons to the settings panel's slot; `stop` ends the game loop once an
   *  import has replaced the progress. */
  constructor(layer: HTMLElement, private readonly module: SaveCodeModule, private readonly stop: () => void) {
    if (!document.getElementById('progress-style')) {
      const style = el('style', '', document.head);
      style.id = 'progress-style';
      style.textContent = STYLE;
    }
    const slot = layer.querySelector<HTMLElement>('[data-slot="progress"]') ?? layer;
    const actions = el('div', 'progress-actions', slot);
    this.exportDialog = new Dialog(layer, 'Export progress', 'export');
    this.importDialog = new Dialog(layer, 'Import progress', 'import');
    button(actions, 'Export progress', 'open-export').addEventListener('click', () => this.openExport());
    button(actions, 'Import progress', 'open-import').addEventListener('click', () => this.openImport());
    this.buildExport();
    this.buildImport();
  }

  private call(fn: ((units: number) => number) | undefined, text: string): Checked {
    if (!fn || !this.module.UTF8ToString) return { ok: false, error: 'This build of the game cannot move progress.' };
    const at = this.module._tamber_scratch(text.length) >> 1;
    const heap = this.module.HEAPU16;
    for (let i = 0; i < text.length; i++) heap[at + i] = text.charCodeAt(i);
    return JSON.parse(this.module.UTF8ToString(fn.call(this.module, text.length))) as Checked;
  }

  // ---- export ---------------------------------------------------------------------------------

  private code = '';
  private codeBox!: HTMLTextAreaElement;
  private qr!: HTMLCanvasElement;

  private buildExport(): void {
    const d = this.exportDialog;
    el('p', '', d.body).textContent = 'Your progress as a save code: keep it, or open Import progress on another device.';
    this.codeBox = el('textarea', '', d.body);
    this.codeBox.readOnly = true;
    this.codeBox.dataset.progress = 'code';
    const actions = el('div', 'actions', d.body);
    button(actions, 'Copy', 'copy').addEventListener('click', () => void this.copy());
    button(actions, 'Download', 'download').addEventListener('click', () => this.download());
    this.qr = el('canvas', 'qr', d.body);
    this.qr.dataset.progress = 'qr';
  }

  private openExport(): void {
    const answer = this.call(this.module._tamber_save_export ? () => this.module._tamber_save_export!() : undefined, '');
    this.exportDialog.show(true);
    this.code = answer.ok ? answer.code ?? '' : '';
    this.codeBox.value = this.code;
    setShown(this.qr, this.code !== '');
    if (!answer.ok) return this.exportDialog.say(answer.error ?? 'Nothing to export.', true);
    this.exportDialog.say('');
    void this.showQr(this.code);
  }

  private async showQr(code: string): Promise<void> {
    let drawQr: (canvas: HTMLCanvasElement, text: string) => void;
    try {
      ({ drawQr } = await loadQr());
    } catch {
      qrModule = null;  // offline: the next export tries again
      setShown(this.qr, false);
      return this.exportDialog.say('The QR code could not be loaded; copy or download the code instead.');
    }
    if (code !== this.code) return;
    try {
      drawQr(this.qr, code);
    } catch {
      setShown(this.qr, false);
      this.exportDialog.say('The code is too long for a QR code; copy or download it instead.');
    }
  }

  private async copy(): Promise<void> {
    try {
      await navigator.clipboard.writeText(this.code);
    } catch {
      // Without the clipboard permission, the selection is what the player copies.
      this.codeBox.select();
      document.execCommand?.('copy');
    }
    this.exportDialog.say('The code is copied.');
  }

  private download(): void {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([this.code + '\n'], { type: 'text/plain' }));
    a.download = `tamber-save-${new Date().toISOString().slice(0, 10)}.txt`;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 0);
  }

  // ---- import ---------------------------------------------------------------------------------

  private pasted!: HTMLTextAreaElement;
  private replace!: HTMLButtonElement;
  private offerPutBack!: HTMLButtonElement;
  private putBackNow!: HTMLButtonElement;
  private keptCopy = '';  // the kept copy offered to put back
  private checked = '';  // the code the last good check was of

  private buildImport(): void {
    const d = this.importDialog;
    el('p', '', d.body).textContent = 'Paste a save code, or open the file you downloaded.';
    this.pasted = el('textarea', '', d.body);
    this.pasted.placeholder = 'TAMBER-…';
    this.pasted.dataset.progress = 'paste';
    this.pasted.addEventListener('input', () => this.forget());
    const actions = el('div', 'actions', d.body);
    const file = el('label', 'file', actions);
    file.append('Open a file');
    const input = el('input', '', file);
    input.type = 'file';
    input.accept = '.txt,text/plain';
    input.dataset.progress = 'file';
    input.addEventListener('change', () => void this.readFile(input));
    button(actions, 'Check', 'check').addEventListener('click', () => this.check());
    this.replace = button(actions, 'Replace my progress', 'replace', 'danger');
    this.replace.addEventListener('click', () => void this.importChecked());
    setShown(this.replace, false);
    // An import undone: the progress it replaced was kept first.
    const back = el('div', 'actions', d.body);
    this.offerPutBack = button(back, 'Put back kept progress', 'open-put-back');
    this.offerPutBack.addEventListener('click', () => this.askPutBack());
    this.putBackNow = button(back, 'Put it back', 'put-back', 'danger');
    this.putBackNow.addEventListener('click', () => void this.putBackKept());
    setShown(this.offerPutBack, false);
    setShown(this.putBackNow, false);
  }

  private openImport(): void {
    this.importDialog.show(true);
    this.pasted.value = '';
    this.forget();
    this.keptCopy = '';
    setShown(this.offerPutBack, false);
    void lastKeptCopy().then((copy) => {
      this.keptCopy = copy?.name ?? '';
      this.keptReason = copy?.reason ?? '';
      setShown(this.offerPutBack, this.keptCopy !== '');
    }, () => {});
  }

  private forget(): void {
    this.checked = '';
    setShown(this.replace, false);
    setShown(this.putBackNow, false);
    this.importDialog.say('');
  }

  private keptReason = '';

  private askPutBack(): void {
    this.forget();
    const when = new Date(this.keptCopy);
    const at = Number.isNaN(when.getTime()) ? this.keptCopy : when.toLocaleString('en-GB');
    this.importDialog.say(`Put back the progress kept on ${at} (${this.keptReason})? What you have now is kept first.`);
    setShown(this.putBackNow, true);
  }

  private async putBackKept(): Promise<void> {
    if (!this.keptCopy) return;
    this.putBackNow.disabled = true;
    this.module._tamber_save_hold?.();
    this.stop();
    try {
      await this.module.tamberStorageSettled?.();
      await putBack(this.keptCopy);
    } catch (error) {
      return this.importDialog.say(`The kept progress could not be put back (${error}); reload the page to play on.`, true);
    }
    this.importDialog.say('Progress put back. The game starts again…');
    location.reload();
  }

  private async readFile(input: HTMLInputElement): Promise<void> {
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    if (file.size > MAX_FILE_BYTES) return this.importDialog.say('This file is far too large to hold a save code.', true);
    this.pasted.value = await file.text();
    this.check();
  }

  /** Shows what the code holds and offers to replace, or says why it is refused. */
  private check(): void {
    this.forget();
    const code = this.pasted.value;
    const answer = this.call(this.module._tamber_save_check, code);
    if (!answer.ok) return this.importDialog.say(answer.error ?? 'The code is refused.', true);
    this.checked = code;
    this.importDialog.say(`${describe(answer)}\n\nReplace your progress with it? What you have now is kept in this browser first.`);
    setShown(this.replace, true);
  }

  private async importChecked(): Promise<void> {
    if (!this.checked) return;
    this.replace.disabled = true;
    const answer = this.call(this.module._tamber_save_import, this.checked);
    if (!answer.ok) {
      this.replace.disabled = false;
      return this.importDialog.say(answer.error ?? 'Nothing was imported.', true);
    }
    this.stop();
    if (answer.kept) console.info(`storage: the progress replaced by the import is kept in IndexedDB tamber/kept as "${answer.kept}"`);
    this.importDialog.say('Progress imported. The game starts again…');
    try {
      await this.module.tamberStorageSettled?.();
    } catch (error) {
      return this.importDialog.say(`The imported progress could not be saved (${error}).`, true);
    }
    location.reload();
  }
}
