// The closed screen: once the core reports that the app has closed (no connection past the grace
// period), it covers the page, says why and offers to start again. The core is not stepped any more.
import { el, setText } from './dom';

export class ClosedScreen {
  private readonly screen: HTMLElement;
  private readonly reason: HTMLElement;

  constructor(parent: HTMLElement) {
    this.screen = el('div', 'closed-screen hidden', parent);
    this.screen.dataset.service = 'closed';
    // Styled here: it must cover everything, whatever the rest of the page's styles do.
    this.screen.style.cssText = 'position:fixed;inset:0;z-index:100000;display:flex;flex-direction:column;' +
      'align-items:center;justify-content:center;background:#111;color:#fff;font:20px sans-serif;text-align:center;padding:24px';
    const title = el('div', 'title', this.screen);
    title.textContent = 'The game has closed';
    title.style.cssText = 'font-size:28px;margin-bottom:12px';
    this.reason = el('div', 'reason', this.screen);
    const again = el('button', 'again', this.screen);
    again.type = 'button';
    again.textContent = 'Start again';
    again.style.cssText = 'margin-top:24px;font-size:20px;padding:10px 24px';
    again.addEventListener('click', () => location.reload());
  }

  /** Shows the screen with the core's reason (empty: none given). */
  show(reason: string): void {
    setText(this.reason, reason === '' ? '' : `Reason: ${reason}`);
    this.screen.classList.remove('hidden');
  }
}
