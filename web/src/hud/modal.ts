import { el, setShown, setText, type Click } from './dom';
import { closeIcon } from './icons';
import type { WidgetStore } from './WidgetStore';

/** A panel the core opens as a whole, drawn as a card over the game: one title, one round
 *  close control in the card's corner. */
export class Modal {
  readonly overlay: HTMLElement;
  readonly card: HTMLElement;
  readonly body: HTMLElement;
  private readonly title: HTMLElement;
  private readonly close: HTMLButtonElement | null;

  constructor(layer: HTMLElement, panel: string, kind: string, click: Click, private readonly closeWidget?: string) {
    this.overlay = el('div', `overlay ${kind} hidden`, layer);
    this.overlay.dataset.widget = panel;
    this.card = el('div', 'card', this.overlay);
    const head = el('div', 'head', this.card);
    this.title = el('h2', '', head);
    this.close = null;
    if (closeWidget) {
      const b = el('button', 'close', head);
      b.type = 'button';
      b.dataset.widget = closeWidget;
      b.setAttribute('aria-label', 'Close');
      b.innerHTML = closeIcon;
      b.addEventListener('click', (e) => { e.stopPropagation(); click(closeWidget); });
      this.close = b;
    }
    this.body = el('div', 'body', this.card);
  }

  /** Shows the card while `open`; the title is the core's text of `titleWidget`. */
  sync(s: WidgetStore, open: boolean, title: string): void {
    setShown(this.overlay, open);
    if (!open) return;
    setText(this.title, title);
    setShown(this.title, title !== '');
    if (this.close && this.closeWidget) {
      setShown(this.close, s.shown(this.closeWidget));
      this.close.disabled = !s.get(this.closeWidget)?.interactable;
    }
  }
}
