// The browser storage: IndexedDB is read whole into the module before the core starts; the
// module's flushes write it back (platform/web/IndexedDbStorage.js).
import { newestKeptCopy, putBackKeptCopy, readStoredEntries, tamberStoragePreload } from '../../../platform/web/storagePreload.mjs';
import type { TamberModule } from '../core/Core';

/** What platform/web/IndexedDbStorage.js and storagePreload.mjs keep on the module object. */
interface StorageModule {
  tamberStorageWriteNow?: () => void;
  tamberStorageTrouble?: string;
}

/** What IndexedDB holds, being read (see `readStorage`). */
export type StoredRead = ReturnType<typeof readStoredEntries>;

/** Starts reading the stored progress, before the core's module is there to take it. */
export function readStorage(): StoredRead { return readStoredEntries(); }

/** Resolves with the number of stored entries handed to the core, from `read` when given. */
export function preloadStorage(module: TamberModule, read?: StoredRead): Promise<number> {
  return tamberStoragePreload(module, read);
}

/** Starts writing what the core has flushed at once, not after the running write: the page is
 *  being hidden or left, and no later event may come to start it. */
export function writeStorageNow(module: TamberModule): void {
  (module as unknown as StorageModule).tamberStorageWriteNow?.();
}

/** Why progress is not being saved; empty while saves succeed. */
export function saveTrouble(module: TamberModule): string {
  return (module as unknown as StorageModule).tamberStorageTrouble ?? '';
}

function bytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} kB`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)} MB`;
  return `${(n / 1024 ** 3).toFixed(1)} GB`;
}

/** Asks the browser, once, to keep this site's data under storage pressure (it may still say
 *  no), and says how it answered and how much storage the site uses, as the console shows it. */
export async function askToKeepStorage(): Promise<string> {
  const storage = navigator.storage;
  if (!storage?.persist) return 'storage: this browser cannot be asked to keep the saved game';
  let kept: boolean;
  try {
    kept = (await storage.persisted()) || (await storage.persist());
  } catch (error) {
    return `storage: asking to keep the saved game failed (${error})`;
  }
  const answer = kept ? 'persistent (granted)' : 'not persistent (refused: the browser may clear it when space runs low)';
  try {
    const { usage = 0, quota = 0 } = await storage.estimate();
    return `storage: ${answer}; ${bytes(usage)} used of ${bytes(quota)}`;
  } catch {
    return `storage: ${answer}; usage unknown`;
  }
}

/** The newest copy of stored progress kept aside (before an import, or rows that did not verify). */
export function lastKeptCopy(): Promise<{ name: string; reason: string } | null> {
  return newestKeptCopy();
}

/** Puts that copy back, keeping what it replaces; the game must have stopped saving. */
export function putBack(name: string): Promise<void> {
  return putBackKeptCopy(name);
}
