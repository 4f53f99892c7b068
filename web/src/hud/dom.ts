// Small DOM helpers shared by the panels.
import type { WidgetStore } from './WidgetStore';

export type Click = (widget: string) => void;

export function el<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, parent?: HTMLElement): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (className) e.className = className;
  parent?.appendChild(e);
  return e;
}

export function setText(e: HTMLElement, text: string): void {
  if (e.textContent !== text) e.textContent = text;
}

export function setShown(e: HTMLElement, shown: boolean): void {
  e.classList.toggle('hidden', !shown);
}

/** A HUD button that clicks the widget of the same name. */
export function widgetButton(name: string, className: string, parent: HTMLElement, click: Click): HTMLButtonElement {
  const b = el('button', 'hud-button ' + className, parent);
  b.dataset.widget = name;
  b.type = 'button';
  b.addEventListener('click', (e) => {
    e.stopPropagation();
    click(name);
  });
  return b;
}

/** Shows, enables and labels a button from its widget. */
export function syncButton(b: HTMLButtonElement, store: WidgetStore, name: string, price?: HTMLElement, priceWidget?: string): void {
  const w = store.get(name);
  setShown(b, store.shown(name));
  b.disabled = !w || (w.button && !w.interactable);
  if (!price) return;
  const text = (priceWidget ? store.label(priceWidget) : store.label(name)) ?? '';
  setText(price, text);
  // A price (not "MAX" or a sold-out word) on a button that cannot be pressed is out of reach.
  price.classList.toggle('short', b.disabled && text.startsWith('$'));
}

/** A panel of the HUD: built once, synced after every frame. */
export interface Panel { update(store: WidgetStore): void; }
