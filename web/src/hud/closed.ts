import { el } from './dom';

/** The screen shown once the core has closed the app (no connection past its grace period). */
export function showClosedScreen(reason: string): void {
  if (document.querySelector('[data-service="closed"]')) return;
  const screen = el('div', 'closed', document.body);
  screen.dataset.service = 'closed';
  el('h1', '', screen).textContent = 'The game has closed';
  if (reason) el('p', '', screen).textContent = `Reason: ${reason}`;
  const again = el('button', 'hud-button', screen);
  again.type = 'button';
  again.textContent = 'Start again';
  again.addEventListener('click', () => location.reload());
}
