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
 *  context, such as a phone on the local network over plain http) the tabs agree over a
 *  broadcast channel instead (`claimOverChannel`). */
export function claimTheGame(waiting: () => void): Promise<void> {
  const locks = navigator.locks as LockManager | undefined;
  if (!locks) return claimOverChannel(waiting);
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

/** Milliseconds between the playing tab's heartbeats, and how long a claim waits for one. */
const HEARTBEAT_MS = 500;
/** A playing tab not heard for this long has gone (closed, or killed with its browser). */
const SILENCE_MS = 2000;

type TabMessage = { kind: 'playing' } | { kind: 'claim'; id: number } | { kind: 'gone' };

/** One tab plays without Web Locks: the playing tab sends a heartbeat on a broadcast channel
 *  and answers every claim; a tab claims the game after a heartbeat's wait in which no tab
 *  played and no earlier claim (a lower id) was made, else waits until the heartbeats stop. */
function claimOverChannel(waiting: () => void): Promise<void> {
  if (typeof BroadcastChannel === 'undefined') {
    console.warn('no Web Locks and no broadcast channel here: a second tab of the game would write over this one');
    return Promise.resolve();
  }
  const channel = new BroadcastChannel(GAME_LOCK);
  const id = Math.random();
  let playing = false;
  let heardAt = 0;
  let beaten = false;
  let told = false;
  return new Promise((granted) => {
    const play = (): void => {
      playing = true;
      const beat = (): void => channel.postMessage({ kind: 'playing' } satisfies TabMessage);
      beat();
      setInterval(beat, HEARTBEAT_MS);
      window.addEventListener('pagehide', () => channel.postMessage({ kind: 'gone' } satisfies TabMessage));
      granted();
    };
    const claim = (): void => {
      beaten = false;
      channel.postMessage({ kind: 'claim', id } satisfies TabMessage);
      setTimeout(() => {
        if (!beaten && Date.now() - heardAt > SILENCE_MS) return play();
        if (!told) waiting();
        told = true;
        setTimeout(claim, SILENCE_MS);
      }, 2 * HEARTBEAT_MS);
    };
    channel.onmessage = (event: MessageEvent<TabMessage>) => {
      const message = event.data;
      if (playing) {
        if (message.kind === 'claim') channel.postMessage({ kind: 'playing' } satisfies TabMessage);
        return;
      }
      if (message.kind === 'playing') heardAt = Date.now();
      else if (message.kind === 'gone') heardAt = 0;
      else if (message.kind === 'claim' && message.id < id) beaten = true;
    };
    claim();
  });
}
