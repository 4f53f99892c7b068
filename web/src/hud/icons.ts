// Small icons drawn inline as SVG: nothing to download, no emoji font needed.

export const gearIcon = '<svg viewBox="0 0 24 24" width="26" height="26" aria-hidden="true"><path fill="currentColor" d="M19.4 13a7.5 7.5 0 0 0 0-2l2.1-1.6-2-3.5-2.5 1a7.6 7.6 0 0 0-1.7-1L15 3.2h-4l-.4 2.7a7.6 7.6 0 0 0-1.7 1l-2.5-1-2 3.5L6.5 11a7.5 7.5 0 0 0 0 2l-2.1 1.6 2 3.5 2.5-1c.5.4 1.1.7 1.7 1l.4 2.7h4l.4-2.7c.6-.3 1.2-.6 1.7-1l2.5 1 2-3.5L19.4 13zM13 15.5a3.5 3.5 0 1 1 0-7 3.5 3.5 0 0 1 0 7z" transform="translate(-1 0)"/></svg>';

export const shopIcon = '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true"><path fill="currentColor" d="M4 7h16l-1.2 12.2A2 2 0 0 1 16.8 21H7.2a2 2 0 0 1-2-1.8L4 7zm4 0V6a4 4 0 0 1 8 0v1h-2V6a2 2 0 0 0-4 0v1H8z"/></svg>';

/** A video badge: the rewarded offers play an ad. */
export const playIcon = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true"><rect x="1.5" y="4" width="21" height="16" rx="4" fill="#fff"/><path fill="#e65100" d="M10 8.2v7.6l6.2-3.8z"/></svg>';

export const closeIcon = '<svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true"><path stroke="currentColor" stroke-width="3.2" stroke-linecap="round" d="M6 6l12 12M18 6L6 18"/></svg>';

export const wifiOffIcon = '<svg viewBox="0 0 24 24" width="56" height="56" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" d="M2 8.5a15 15 0 0 1 20 0M5.5 12a10 10 0 0 1 13 0M9 15.5a5 5 0 0 1 6 0M3 3l18 18"/><circle cx="12" cy="19" r="1.6" fill="currentColor"/></svg>';

/** The same signal, whole: the connection is back. */
export const wifiIcon = '<svg viewBox="0 0 24 24" width="56" height="56" aria-hidden="true"><path fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" d="M2 8.5a15 15 0 0 1 20 0M5.5 12a10 10 0 0 1 13 0M9 15.5a5 5 0 0 1 6 0"/><circle cx="12" cy="19" r="1.6" fill="currentColor"/></svg>';

/** A pointing hand, finger up at (12, 2) of its box. */
export const handIcon = '<svg viewBox="0 0 24 24" width="48" height="48" aria-hidden="true"><path fill="#fff" stroke="#263238" stroke-width="1.3" stroke-linejoin="round" ' +
  'd="M9 2.5c1 0 1.8.8 1.8 1.8v6.4l.6-.1c.9-.1 1.7.5 1.9 1.3l.1.4.7-.1c.9-.1 1.7.5 1.9 1.3l.1.4.5-.1c1-.1 1.9.6 2 1.6l.4 3.6c.2 2.2-1.2 4.2-3.3 4.7l-2.4.6c-1.8.4-3.7-.3-4.8-1.8L4.3 16c-.6-.8-.4-1.9.4-2.4.7-.5 1.6-.4 2.3.2l.2.2V4.3c0-1 .8-1.8 1.8-1.8z"/></svg>';
