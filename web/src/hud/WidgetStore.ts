// The core's interface widgets by name, kept up to date from each frame's diff.
import type { WidgetState } from '../core/View';

export class WidgetStore {
  private readonly widgets = new Map<string, WidgetState>();
  private readonly children = new Map<string, Set<string>>();
  private readonly claimed = new Set<string>();
  /** Names that changed in the last apply. */
  readonly changed = new Set<string>();
  /** The money the player holds, as the core's last view reported it. */
  money = 0;

  apply(diff: readonly WidgetState[]): void {
    this.changed.clear();
    for (const w of diff) {
      const old = this.widgets.get(w.name);
      if (old?.parent) this.children.get(old.parent)?.delete(w.name);
      if (w.alive) {
        this.widgets.set(w.name, w);
        if (w.parent) {
          let set = this.children.get(w.parent);
          if (!set) this.children.set(w.parent, (set = new Set()));
          set.add(w.name);
        }
      } else {
        this.widgets.delete(w.name);
      }
      this.changed.add(w.name);
    }
  }

  get(name: string): WidgetState | undefined { return this.widgets.get(name); }
  has(name: string): boolean { return this.widgets.has(name); }
  names(): IterableIterator<string> { return this.widgets.keys(); }
  childrenOf(name: string): string[] { return [...(this.children.get(name) ?? [])]; }

  /** Alive, active in the hierarchy and not scaled to nothing (panels hide by scale too). */
  shown(name: string): boolean {
    let w = this.widgets.get(name);
    if (!w || !w.alive || !w.active) return false;
    for (let depth = 0; w && depth < 32; depth++) {
      if (w.scale[0] === 0 || w.scale[1] === 0) return false;
      w = w.parent ? this.widgets.get(w.parent) : undefined;
    }
    return true;
  }

  /** The widget's own text, or the first text among its descendants. */
  label(name: string): string | null {
    const w = this.widgets.get(name);
    if (!w) return null;
    if (w.text !== null) return w.text;
    // The children's set itself, not a copy: panels read labels every frame.
    const children = this.children.get(name);
    if (!children) return null;
    for (const child of children) {
      const text = this.label(child);
      if (text !== null) return text;
    }
    return null;
  }

  /** Marks names a panel draws, so the catch-all leaves them alone. */
  claim(...names: string[]): void { for (const n of names) this.claimed.add(n); }
  isClaimed(name: string): boolean { return this.claimed.has(name); }

  /** A plain copy for the tests and the developer console. */
  snapshot(): Record<string, WidgetState & { shown: boolean }> {
    const out: Record<string, WidgetState & { shown: boolean }> = {};
    for (const [name, w] of this.widgets) out[name] = { ...w, shown: this.shown(name) };
    return out;
  }
}
