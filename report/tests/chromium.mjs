// Headless Chromium from the system (Debian's chromium package), driven by playwright-core.
// No browser is ever downloaded: the executable comes from $CHROMIUM or the PATH.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const path = execFileSync('which', [name], { encoding: 'utf8' }).trim();
      if (path && existsSync(path)) return path;
    } catch { /* not on the PATH */ }
  }
  throw new Error('no chromium found: install Debian\'s chromium (scripts/deps.sh does) or set CHROMIUM');
}

export function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
