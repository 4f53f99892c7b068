// Draws a widget and everything below it as plain HTML: texts as lines, buttons as buttons,
// fills as bars. Used by the panels whose contents the core lays out (shop, settings, ...).
import { el, setShown, setText, type Click } from './dom';
import type { WidgetStore } from './WidgetStore';

export class Subtree {
  private readonly items = new Map<string, HTMLElement>();

  constructor(private readonly container: HTMLElement, private readonly click: Click) {}

  /** Syncs the elements for `root`'s descendants (the root itself is the container). */
  update(store: WidgetStore, root: string): void {
    const wanted = new Set<string>();
    const walk = (name: string, depth: number) => {
      if (depth > 8) return;
      for (const child of store.childrenOf(name)) {
        wanted.add(child);
        this.sync(store, child);
        const w = store.get(child);
        // A button's own label is drawn on it; other containers show their children.
        if (!w?.button) walk(child, depth + 1);
      }
    };
    walk(root, 0);
    for (const [name, e] of this.items) {
      if (wanted.has(name)) continue;
      e.remove();
      this.items.delete(name);
    }
  }

  private sync(store: WidgetStore, name: string): void {
    const w = store.get(name)!;
    let e = this.items.get(name);
    if (!e) {
      if (w.button) {
        const b = el('button', 'hud-button', this.container);
        b.type = 'button';
        b.addEventListener('click', (ev) => { ev.stopPropagation(); this.click(name); });
        e = b;
      } else {
        e = el('div', 'line', this.container);
      }
      e.dataset.widget = name;
      this.items.set(name, e);
    }
    const shown = store.shown(name);
    if (e instanceof HTMLButtonElement) {
      e.disabled = !w.interactable;
      setText(e, store.label(name) || name.replace(/^(Button|But)/, '').replace(/([a-z])([A-Z])/g, '$1 $2'));
      setShown(e, shown);
    } else {
      setText(e, w.text ?? '');
      setShown(e, shown && w.text !== null && w.text !== '');
    }
  }
}

/** The first widget whose name matches, preferring one that is shown. */
export function findWidget(store: WidgetStore, pattern: RegExp): string | null {
  let found: string | null = null;
  for (const name of store.names()) {
    if (!pattern.test(name)) continue;
    if (store.shown(name)) return name;
    found ??= name;
  }
  return found;
}
