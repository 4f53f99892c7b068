// The browser storage: IndexedDB is read whole into the module before the core starts.
import { tamberStoragePreload } from '../../../platform/web/storagePreload.mjs';
import type { TamberModule } from '../core/Core';

/** Resolves with the number of stored entries handed to the core. */
export function preloadStorage(module: TamberModule): Promise<number> {
  return tamberStoragePreload(module);
}
