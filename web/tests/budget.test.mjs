// The size budget names what broke it: a file over its own budget, a file it has no budget for,
// and the first visit's total, counting the brotli copy a browser is sent.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const budget = JSON.parse(readFileSync(join(web, 'budget.json'), 'utf8'));

function check(files) {
  const dist = mkdtempSync(join(tmpdir(), 'tamber-budget-'));
  try {
    for (const [name, size] of Object.entries(files)) writeFileSync(join(dist, name), Buffer.alloc(size));
    const run = spawnSync(process.execPath, [join(web, 'budget.mjs')], { env: { ...process.env, TAMBER_DIST_DIR: dist }, encoding: 'utf8' });
    return { status: run.status, errors: run.stderr.split('\n').filter(Boolean) };
  } finally {
    rmSync(dist, { recursive: true, force: true });
  }
}

const limit = (name) => budget.files[name].bytes;

test('each file is weighed as sent, by its name without the hash', () => {
  // A large file whose brotli copy fits passes: the copy is what goes out.
  const fits = check({ 'app.0123456789ab.js': 10 * limit('app.js'), 'app.0123456789ab.js.br': limit('app.js') });
  assert.deepEqual(fits, { status: 0, errors: [] });
  const cases = [
    [{ 'app.0123456789ab.js': 10, 'app.0123456789ab.js.br': limit('app.js') + 1 }, /^budget: app\.js grew to \d+ bytes/],
    [{ 'extra.png': 10 }, /^budget: extra\.png \(10 bytes\) has no budget/],
    // Every file of the first visit at its own budget: together they are over the total's.
    [Object.fromEntries(Object.entries(budget.files).filter(([, b]) => b.firstVisit).map(([name, b]) => [name, b.bytes])),
      /^budget: the first visit is \d+ bytes as served, over its budget of \d+ \(tamber_web\.wasm/],
  ];
  for (const [files, error] of cases) {
    const { status, errors } = check(files);
    assert.equal(status, 1, Object.keys(files).join(', '));
    assert.equal(errors.length, 1, errors.join('\n'));
    assert.match(errors[0], error);
  }
});
