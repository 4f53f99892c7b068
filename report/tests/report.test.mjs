// A real simulation's report opened in headless Chromium with the network cut off: every chart
// is drawn, the comparison table shows the cheaper floors reached earlier, and a screenshot is
// kept in report/test-results/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launch } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const results = join(here, '..', 'test-results');

function tamber() {
  const candidates = [process.env.TAMBER, join(root, 'build', 'bin', 'tamber'), join(root, 'build', 'asan', 'bin', 'tamber')];
  const found = candidates.find((p) => p && existsSync(p));
  if (!found) throw new Error('no tamber program: build it (make build) or set TAMBER');
  return found;
}

function simulate(out) {
  const shipped = JSON.parse(readFileSync(join(root, 'assets', 'GameData.json'), 'utf8'));
  const patch = join(out, 'halved-floors.json');
  writeFileSync(patch, JSON.stringify({ CostNewFloor: shipped.CostNewFloor.map((p) => p / 2) }));
  execFileSync(tamber(), [
    'sim', '--assets', join(root, 'assets'), '--out', out, '--quiet', '--economy', patch,
    '--baseline', join(root, 'assets', 'GameData.json'), '--strategies', 'greedy,idle', '--runs', '2',
    '--hours', '0.2', '--dt', '0.05', '--sample', '30',
  ], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, TAMBER_REPORT_TEMPLATE: join(here, '..', 'dist', 'report.html') } });
  return join(out, 'report.html');
}

test('the report of a comparison draws every chart offline', async () => {
  const out = mkdtempSync(join(tmpdir(), 'tamber-report-'));
  const browser = await launch();
  try {
    const report = simulate(out);
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const errors = [];
    const requests = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.route('**/*', (route) => {
      const url = route.request().url();
      if (url.startsWith('file:')) return route.continue();
      requests.push(url);
      return route.abort();
    });
    await page.goto(`file://${report}`);
    await page.waitForFunction(() => window.reportReady === true, null, { timeout: 30000 });

    const charts = await page.evaluate(() => [...document.querySelectorAll('canvas[data-chart]')].map((canvas) => {
      // Drawn: some pixels are neither blank nor white.
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let inked = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && (data[i] < 200 || data[i + 1] < 200)) inked++;
      return { name: canvas.dataset.chart, inked, width: canvas.width };
    }));
    const perStrategy = (key) => ['greedy', 'idle'].map((s) => `${key}-${s}`);
    assert.deepEqual(charts.map((c) => c.name),
      [...perStrategy('earned'), ...perStrategy('earnedPerSecond'), ...perStrategy('money'), 'floors', 'waits']);
    for (const c of charts)
      assert.ok(c.width > 100 && c.inked > 500, `${c.name} is drawn: ${JSON.stringify(c)}`);
    assert.equal(await page.evaluate(() => document.body.dataset.charts), String(charts.length));

    const floor2 = await page.evaluate(() => {
      const row = [...document.querySelectorAll('table[data-table="difference-halved-floors"] tr')]
        .find((r) => r.cells[0]?.textContent === 'floor 2');
      return { text: row?.cells[1]?.textContent, cls: row?.cells[1]?.className };
    });
    assert.equal(floor2.cls, 'earlier', `halved floor prices reach floor 2 earlier: ${JSON.stringify(floor2)}`);
    assert.match(floor2.text, /2 → 2 of 2/);
    assert.ok(await page.evaluate(() => document.querySelector('[data-flag="none"]') !== null), 'no game is flagged');
    assert.deepEqual(errors, []);
    assert.deepEqual(requests, [], 'the page asks the network for nothing');

    mkdirSync(results, { recursive: true });
    await page.screenshot({ path: join(results, 'report.png'), fullPage: true });

    // Tables merged by hand may hold anything: an economy named to open a comment and a script
    // neither blanks the page nor runs.
    const hostile = '<!--<script>alert(1)</script>';
    for (const name of ['series.csv', 'milestones.csv', 'games.csv', 'sessions.csv', 'setup.json']) {
      const text = readFileSync(join(out, name), 'utf8');
      writeFileSync(join(out, name), text.split('halved-floors').join(name === 'setup.json' ? hostile.replace(/"/g, '\\"') : hostile));
    }
    execFileSync(tamber(), ['sim', '--report-only', out], { stdio: ['ignore', 'pipe', 'inherit'],
      env: { ...process.env, TAMBER_REPORT_TEMPLATE: join(here, '..', 'dist', 'report.html') } });
    const second = await browser.newPage();
    const dialogs = [];
    second.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    second.on('pageerror', (e) => errors.push(e.message));
    await second.goto(`file://${report}`);
    await second.waitForFunction(() => window.reportReady === true, null, { timeout: 30000 });
    const titles = await second.evaluate(() => [...document.querySelectorAll('h2')].map((h) => h.textContent));
    assert.ok(titles.some((t) => t.startsWith(hostile)), `the hostile label is shown as text: ${titles}`);
    assert.deepEqual(dialogs, []);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    rmSync(out, { recursive: true, force: true });
  }
});
