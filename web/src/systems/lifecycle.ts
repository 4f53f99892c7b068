// The page's life as the core hears it: hidden or shown is pause or resume, leaving is quit,
// the network's online and offline events are reachability changes.
import type { Core } from '../core/Core';

export function watchLifecycle(core: Core): void {
  document.addEventListener('visibilitychange', () => core.pause(document.visibilityState === 'hidden'));
  window.addEventListener('pagehide', () => core.quit());
  window.addEventListener('online', () => core.online(true));
  window.addEventListener('offline', () => core.online(false));
}
