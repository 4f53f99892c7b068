// The page's life as the core hears it: hidden or shown is pause or resume, leaving is quit,
// the network's online and offline events are reachability changes. One tab plays at a time.
import type { Core } from '../core/Core';

/** Held by the tab that plays, for the page's whole life. */
const GAME_LOCK = 'tamber-game';

/** Pause and quit reach the core inside the event, and what it saves on them is written at
 *  once (`writeNow`): a page being hidden or left may never run another frame or task. */
export function watchLifecycle(core: Core, writeNow: () => void): void {
  document.addEventListener('visibilitychange', () => {
    core.pause(document.visibilityState === 'hidden');
    writeNow();
  });
  window.addEventListener('pagehide', () => {
    core.quit();
    writeNow();
  });
  window.addEventListener('online', () => core.online(true));
  window.addEventListener('offline', () => core.online(false));
}

/** Resolves once this tab holds the game's lock, which it keeps until the page goes. While
 *  another tab of the game holds it, `waiting` is called and this tab waits its turn, so two
 *  tabs never write over each other's progress. Without the Web Locks API (an insecure
 *  context, such as a phone on the local network over plain http) every tab plays. */
export function claimTheGame(waiting: () => void): Promise<void> {
  const locks = navigator.locks as LockManager | undefined;
  if (!locks) {
    console.warn('no Web Locks here: a second tab of the game would write over this one');
    return Promise.resolve();
  }
  return new Promise((granted) => {
    const hold = (): Promise<void> => {
      granted();
      return new Promise(() => {});
    };
    void locks.request(GAME_LOCK, { ifAvailable: true }, (lock) => {
      if (lock) return hold();
      waiting();
      void locks.request(GAME_LOCK, hold);
      return undefined;
    });
  });
}
