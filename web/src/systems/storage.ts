// The browser storage: IndexedDB is read whole into the module before the core starts; the
// module's flushes write it back (platform/web/IndexedDbStorage.js).
import { tamberStoragePreload } from '../../../platform/web/storagePreload.mjs';
import type { TamberModule } from '../core/Core';

/** What platform/web/IndexedDbStorage.js and storagePreload.mjs keep on the module object. */
interface StorageModule {
  tamberStorageWriteNow?: () => void;
  tamberStorageTrouble?: string;
}

/** Resolves with the number of stored entries handed to the core. */
export function preloadStorage(module: TamberModule): Promise<number> {
  return tamberStoragePreload(module);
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
