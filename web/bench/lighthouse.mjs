// Lighthouse's mobile audit of built pages, served by serve.mjs and opened in the system's
// Chromium: the four category scores and the figures behind performance, per page, with the
// machine's load before and after each audit (Lighthouse times a throttled phone, and a busy
// machine lowers the performance score).
//
//   node bench/lighthouse.mjs [--runs N] [label=folder ...]
//
// Lighthouse is not one of the page's packages: `make web-lighthouse` installs it apart, in
// build/lighthouse, and points LIGHTHOUSE at its command.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { serve } from '../serve.mjs';
import { chromiumPath } from '../tests/browser.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const at = args.indexOf('--runs');
const RUNS = at < 0 ? 1 : Number(args.splice(at, 2)[1]);
const pages = args.length ? args.map((a) => a.split('=')) : [['page', join(web, 'dist')]];
const LIGHTHOUSE = process.env.LIGHTHOUSE;
if (!LIGHTHOUSE) {
  console.error('lighthouse: set LIGHTHOUSE to its command (make web-lighthouse installs one)');
  process.exit(2);
}

const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const METRICS = [
  ['first-contentful-paint', 'first contentful paint, ms'],
  ['largest-contentful-paint', 'largest contentful paint, ms'],
  ['total-blocking-time', 'total blocking time, ms'],
  ['speed-index', 'speed index, ms'],
  ['total-byte-weight', 'total byte weight, KiB'],
];

/** One audit of `url`: the scores (0-100), the metrics and the audits that failed. */
async function audit(url) {
  const out = mkdtempSync(join(tmpdir(), 'tamber-lighthouse-'));
  try {
    const report = join(out, 'report.json');
    // Lighthouse's default is the mobile form factor with a simulated slow 4G and 4x CPU.
    await promisify(execFile)(LIGHTHOUSE, [url, '--quiet', '--output=json', `--output-path=${report}`,
      `--only-categories=${CATEGORIES.join(',')}`, `--chrome-path=${chromiumPath()}`,
      '--chrome-flags=--headless --disable-gpu --no-sandbox --no-first-run'], { maxBuffer: 1 << 26 });
    const lhr = JSON.parse(readFileSync(report, 'utf8'));
    const scores = Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(100 * lhr.categories[c].score)]));
    const metrics = Object.fromEntries(METRICS.map(([id]) => [id, lhr.audits[id]?.numericValue]));
    metrics['total-byte-weight'] /= 1024;
    const failed = CATEGORIES.filter((c) => c !== 'performance')
      .flatMap((c) => lhr.categories[c].auditRefs.filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1).map((r) => r.id));
    return { scores, metrics, failed };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const load = () => loadavg()[0];
const results = pages.map(() => []);
for (let run = 0; run < RUNS; run++) {
  for (const [i, [label, folder]] of pages.entries()) {
    const { server, url } = await serve(0, '127.0.0.1', resolve(folder));
    try {
      const before = load();
      const result = await audit(url);
      results[i].push({ ...result, load: [before, load()] });
    } finally {
      server.close();
    }
    process.stderr.write(`web-lighthouse: run ${run + 1}/${RUNS} ${label} done\n`);
  }
}

const width = 34;
const colWidth = 26;
const row = (name, cells) => console.log(`  ${name.padEnd(width - 2)}${cells.map((c) => c.padStart(colWidth)).join('')}`);
const each = (fn) => results.map((runs) => runs.map(fn).join(' / '));
console.log(`\n${'Lighthouse, mobile'.padEnd(width)}${pages.map(([label]) => label.padStart(colWidth)).join('')}`);
for (const c of CATEGORIES) row(c, each((r) => String(r.scores[c])));
for (const [id, name] of METRICS) row(name, each((r) => (Number.isFinite(r.metrics[id]) ? r.metrics[id].toFixed(0) : '-')));
row('load average (1 min), before-after', each((r) => `${r.load[0].toFixed(0)}-${r.load[1].toFixed(0)}`));
for (const [i, [label]] of pages.entries()) {
  const failed = [...new Set(results[i].flatMap((r) => r.failed))];
  if (failed.length) console.log(`  ${label}: audits not passed outside performance: ${failed.join(', ')}`);
}
console.log(`\n${RUNS} run(s) per page, one figure per run; ${CATEGORIES.length} categories scored 0-100.`);
