// A small notice while the browser refuses to save progress; it goes once a save succeeds.
import { el, setShown, setText } from './dom';

export class SaveNotice {
  private readonly root: HTMLElement;
  private readonly reason: HTMLElement;

  constructor(parent: HTMLElement) {
    this.root = el('div', 'hidden', parent);
    this.root.dataset.notice = 'unsaved';
    this.root.setAttribute('role', 'status');
    this.root.style.cssText = 'position:fixed;top:max(8px, env(safe-area-inset-top));left:50%;transform:translateX(-50%);' +
      'z-index:9000;max-width:90vw;padding:6px 12px;border-radius:8px;background:rgba(120,20,20,.9);color:#fff;' +
      'font:13px sans-serif;text-align:center;pointer-events:none';
    const title = el('div', '', this.root);
    title.textContent = 'Progress not saved';
    title.style.fontWeight = 'bold';
    this.reason = el('div', '', this.root);
  }

  /** `trouble` says why saves fail; empty hides the notice. */
  update(trouble: string): void {
    setShown(this.root, trouble !== '');
    setText(this.reason, trouble);
  }
}
