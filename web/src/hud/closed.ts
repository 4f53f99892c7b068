// The closed screen: once the core reports that the app has closed (no connection past the grace
// period), it covers the page, says why and offers to start again. The core is not stepped any more.
import { el, setText } from './dom';

export class ClosedScreen {
  private readonly screen: HTMLElement;
  private readonly reason: HTMLElement;

  constructor(parent: HTMLElement) {
    // The "closed" style covers everything (fixed, above every other layer of the page).
    this.screen = el('div', 'closed hidden', parent);
    this.screen.dataset.service = 'closed';
    el('h1', 'title', this.screen).textContent = 'The game has closed';
    this.reason = el('p', 'reason', this.screen);
    const again = el('button', 'hud-button again', this.screen);
    again.type = 'button';
    again.textContent = 'Start again';
    again.addEventListener('click', () => location.reload());
  }

  /** Shows the screen with the core's reason (empty: none given). */
  show(reason: string): void {
    setText(this.reason, reason === '' ? '' : `Reason: ${reason}`);
    this.screen.classList.remove('hidden');
  }
}
