// The page writes the core's money amounts itself, as the core's labels write them; a gain shows
// from the amounts, so crossing into the next suffix (999.9B to 1.0T) counts as one.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

async function moneyModule() {
  const out = await build({ entryPoints: [join(root, 'web', 'src', 'hud', 'money.ts')], bundle: true, format: 'esm', write: false });
  return import('data:text/javascript;base64,' + Buffer.from(out.outputFiles[0].contents).toString('base64'));
}

test('amounts read as the core writes them, past the billions too', async () => {
  const { prettyCurrency } = await moneyModule();
  // The cases of tests/game/interface/PrettyCurrencyTest.cpp, the core's own formatter.
  const cases = [
    [0, '0'], [13, '13'], [999, '999'], [1000, '1.0k'], [1500, '1.5k'], [1250, '1.3k'], [2345678, '2.3M'], [1e9, '1.0B'],
    [999999, '1000.0k'], [999999999, '1000.0M'], [999999999999, '1000.0B'], [1e12, '1.0T'], [1.5e15, '1.5Qa'],
    [9223372036854775807, '9.2Qi'], [-5, '-5'], [-999, '-999'], [-1000, '-1000'], [-1500, '-1500'], [-2000000, '-2000000'],
    // The page's own: the core's amounts are floats, and their integer part is what is written.
    [999.9, '999'], [-0.5, '0'], [999.9e9, '999.9B'],
  ];
  for (const [amount, text] of cases) assert.equal(prettyCurrency(amount), text, `${amount}`);
});
