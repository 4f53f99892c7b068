// The notice, in a band of its own under the top bar, while the browser refuses to save
// progress; it goes once a save succeeds. It says in plain words what the player can act on;
// the browser's own error goes to the developer console.
import { el, setShown, setText } from './dom';

/** What the player reads, by what the storage said went wrong; the first match wins. */
const PLAIN_WORDS: [pattern: RegExp, words: string][] = [
  [/quota/i, 'the browser\'s storage is full'],
  [/newer version/i, 'a newer version of the game holds your saved game'],
  [/cannot be read|cannot read|cannot open/i, 'the browser won\'t let the game use its storage'],
];
const OTHERWISE = 'the browser refuses to store it';

/** The player's words for a storage trouble. */
export function plainTrouble(trouble: string): string {
  const words = PLAIN_WORDS.find(([pattern]) => pattern.test(trouble))?.[1] ?? OTHERWISE;
  return `Progress isn't being saved: ${words}`;
}

export class SaveNotice {
  private readonly root: HTMLElement;
  private readonly text: HTMLElement;
  private shown = '';

  /** `report` hears each new raw trouble (for the developer console). */
  constructor(band: HTMLElement, private readonly report: (raw: string) => void = () => {}) {
    band.classList.add('empty');
    this.root = el('div', 'savenotice hidden', band);
    this.root.dataset.notice = 'unsaved';
    this.root.setAttribute('role', 'status');
    const icon = el('span', 'icon', this.root);
    icon.textContent = '!';
    icon.setAttribute('aria-hidden', 'true');
    this.text = el('span', 'text', this.root);
  }

  /** `trouble` says why saves fail; empty hides the notice. */
  update(trouble: string): void {
    if (trouble === this.shown) return;
    this.shown = trouble;
    setShown(this.root, trouble !== '');
    this.root.parentElement?.classList.toggle('empty', trouble === '');
    if (trouble === '') return;
    setText(this.text, plainTrouble(trouble));
    this.report(trouble);
  }
}
