// The page's size budget: every file of web/dist as serve.mjs sends it to a browser that takes
// brotli (the .br copy where the build made one), against web/budget.json. Fails, naming each
// file over its own budget and the first visit's total when that is over, so a change that
// makes the page heavier says where. Files the budget does not list fail too: a new file is a
// decision, not an accident.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const dist = process.env.TAMBER_DIST_DIR ?? join(here, 'dist');
const budget = JSON.parse(readFileSync(join(here, 'budget.json'), 'utf8'));

/** Bytes as served, by the file's name without its content hash. */
function servedSizes() {
  const files = readdirSync(dist);
  const sizes = new Map();
  for (const file of files) {
    if (file.endsWith('.br') || file.endsWith('.gz')) continue;
    const sent = files.includes(file + '.br') ? file + '.br' : file;
    sizes.set(file.replace(/\.[0-9a-f]{12}(?=\.[a-z]+$)/, ''), statSync(join(dist, sent)).size);
  }
  return sizes;
}

const sizes = servedSizes();
const faults = [];
for (const [name, size] of sizes) {
  const limit = budget.files[name]?.bytes;
  if (limit === undefined) faults.push(`${name} (${size} bytes) has no budget in web/budget.json`);
  else if (size > limit) faults.push(`${name} grew to ${size} bytes as served, over its budget of ${limit}`);
}
const visit = [...sizes].filter(([name]) => budget.files[name]?.firstVisit);
const total = visit.reduce((sum, [, size]) => sum + size, 0);
if (total > budget.firstVisit) {
  const largest = visit.sort((a, b) => b[1] - a[1]).map(([n, s]) => `${n} ${s}`).join(', ');
  faults.push(`the first visit is ${total} bytes as served, over its budget of ${budget.firstVisit} (${largest})`);
}

const width = Math.max(...[...sizes.keys()].map((n) => n.length)) + 2;
for (const [name, size] of [...sizes].sort()) {
  const entry = budget.files[name];
  console.log(`${name.padEnd(width)}${String(size).padStart(8)} / ${String(entry?.bytes ?? '-').padStart(7)}${entry?.firstVisit ? '  first visit' : ''}`);
}
console.log(`${'first visit'.padEnd(width)}${String(total).padStart(8)} / ${String(budget.firstVisit).padStart(7)}  (${(total / 1024).toFixed(1)} KiB)`);
for (const fault of faults) console.error(`budget: ${fault}`);
process.exit(faults.length ? 1 : 0);
