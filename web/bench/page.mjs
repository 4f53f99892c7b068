// The page's bench: opens built pages in headless Chromium and prints, per page, the bytes of a
// first visit as served, the time from navigation to the first frame and to the consent form,
// and at 24 jugglers the core's step and view write per frame, the main thread's time per
// frame at 1x and 4x CPU throttle (and the part of it in script), the frame rate, long tasks and
// draw calls.
//
//   node bench/page.mjs [--runs N] [--seconds S] [--dpr R] [label=folder ...]
//
// Chromium's CPU throttle slows the page's main thread only: a worker that draws the scene runs
// at full speed (DevTools refuses to throttle workers), so its drawn frames at 4x are a faster
// phone's.
// --dpr sets the emulated phone's device pixel ratio (default 1; a 390x844 phone has 3).
// With no folder it measures web/dist as "page"; given several (old=/tmp/old-dist new=dist) it
// measures them in turn within each run, so a busy machine weighs on all alike. Figures are
// medians over the runs, with the spread after them.
import { loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';
import { launch } from '../tests/browser.mjs';
import { phone, playing24 } from './playing.mjs';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at < 0 ? fallback : Number(args.splice(at, 2)[1]);
};
const RUNS = option('--runs', 3);
const SECONDS = option('--seconds', 5);
const DPR = option('--dpr', 1);
const pages = args.length ? args.map((a) => a.split('=')) : [['page', join(web, 'dist')]];

/** Installed before the page's own code: when the first frame and the consent form showed,
 *  the long tasks, and the draw calls WebGL was asked for. */
function watchPage() {
  const seen = { firstFrame: -1, consent: -1, longTasks: [], draws: 0 };
  window.__bench = seen;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) seen.longTasks.push({ at: e.startTime, ms: e.duration });
  }).observe({ type: 'longtask', buffered: true });
  new MutationObserver(() => {
    const now = performance.now();
    if (seen.firstFrame < 0 && document.querySelector('#boot.hidden')) seen.firstFrame = now;
    if (seen.consent < 0 && document.querySelector('[data-service="consent"]:not(.hidden)')) seen.consent = now;
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  for (const gl of [WebGLRenderingContext, WebGL2RenderingContext]) {
    for (const name of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced']) {
      const draw = gl.prototype[name];
      if (draw) gl.prototype[name] = function (...a) { seen.draws++; return draw.apply(this, a); };
    }
  }
}

const PHONE = phone(DPR);

/** A first visit: every response's bytes on the wire, by file (hashes taken out of the names). */
async function firstVisit(browser, url) {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(watchPage);
  const page = await context.newPage();
  const files = new Map();
  const sizes = [];
  page.on('requestfinished', (request) => sizes.push((async () => {
    const name = new URL(request.url()).pathname.slice(1).replace(/\.[0-9a-f]{12}(?=\.)/, '') || 'index.html';
    const { responseBodySize } = await request.sizes();
    files.set(name, (files.get(name) ?? 0) + responseBodySize);
  })()));
  await page.goto(url);
  await page.waitForFunction(() => window.__bench.firstFrame >= 0 && window.__bench.consent >= 0, null, { timeout: 60000 });
  await page.waitForLoadState('networkidle');
  await Promise.all(sizes);
  const { firstFrame, consent } = await page.evaluate(() => window.__bench);
  // A page whose worker draws the 3D scene shows it after its first frame.
  await page.waitForFunction(() => (window.tamber?.stats?.firstSceneMs ?? 0) !== -1, null, { timeout: 60000 });
  const firstScene = await page.evaluate(() => window.tamber.stats.firstSceneMs ?? NaN);
  await context.close();
  return { files, firstFrame, firstScene, consent };
}

/** Frame figures over SECONDS of play at 24 jugglers, at the given CPU throttle. */
async function frames(page, cdp, rate) {
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.evaluate(() => window.tamber.fixedStep(1 / 60));
  await page.waitForTimeout(1000);
  // All of the main thread's tasks, and of them the time in JavaScript (and wasm): in headless
  // Chromium without a GPU the rest is mostly the software renderer's read-back of the canvas.
  const metrics = async () => {
    const all = (await cdp.send('Performance.getMetrics')).metrics;
    const of = (name) => all.find((m) => m.name === name).value;
    return { task: of('TaskDuration'), script: of('ScriptDuration') };
  };
  // The page's own count of frames drawn and their draw calls where it keeps one (the scene may
  // be drawn in a worker, whose WebGL calls the hook above does not see); else WebGL's.
  const sample = async () => ({ ...(await metrics()), ...(await page.evaluate(() => {
    const frames = window.tamber.stats.frames;
    const drawn = window.tamber.drawn?.() ?? { frames, calls: window.__bench.draws };
    return { at: performance.now(), frames, drawnFrames: drawn.frames, draws: drawn.calls };
  })) });
  const before = await sample();
  await page.waitForTimeout(SECONDS * 1000);
  const after = await sample();
  const { medians, longTasks, pixelRatio } = await page.evaluate((from) => ({
    medians: window.tamber.medians(),
    pixelRatio: window.tamber.pixelRatio?.() ?? NaN,
    longTasks: window.__bench.longTasks.filter((t) => t.at >= from),
  }), before.at);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  const n = Math.max(1, after.frames - before.frames);
  return {
    step: medians.step, core: medians.core, view: medians.view,
    mainMs: ((after.task - before.task) * 1000) / n,
    scriptMs: ((after.script - before.script) * 1000) / n,
    fps: (n * 1000) / (after.at - before.at),
    drawnFps: ((after.drawnFrames - before.drawnFrames) * 1000) / (after.at - before.at),
    longTasks: longTasks.length,
    longestMs: Math.max(0, ...longTasks.map((t) => t.ms)),
    draws: (after.draws - before.draws) / Math.max(1, after.drawnFrames - before.drawnFrames),
    pixelRatio,
  };
}

async function play(browser, url) {
  const context = await browser.newContext(PHONE);
  await context.addInitScript(watchPage);
  const page = await playing24(context, url);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const at1 = await frames(page, cdp, 1);
  const at4 = await frames(page, cdp, 4);
  await context.close();
  return { at1, at4 };
}

function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

const fmt = (x, digits) => (Number.isFinite(x) ? x.toFixed(digits) : '-');
/** "median (low–high)" of one figure over the runs. */
function cell(values, digits) {
  const v = values.filter((x) => Number.isFinite(x));
  if (v.length < 2) return fmt(median(v), digits);
  return `${fmt(median(v), digits)} (${fmt(Math.min(...v), digits)}–${fmt(Math.max(...v), digits)})`;
}

function table(title, rows) {
  const width = 34;
  const cols = pages.map(([label]) => label);
  const colWidth = Math.max(22, ...rows.flatMap(([, cells]) => cells.map((c) => c.length + 2)));
  console.log(`\n${title.padEnd(width)}${cols.map((c) => c.padStart(colWidth)).join('')}`);
  for (const [name, cells] of rows) console.log(`  ${name.padEnd(width - 2)}${cells.map((c) => c.padStart(colWidth)).join('')}`);
}

const loadBefore = loadavg()[0];
const browser = await launch();
const results = pages.map(() => ({ visits: [], plays: [] }));
try {
  for (let run = 0; run < RUNS; run++) {
    for (const [i, [label, folder]] of pages.entries()) {
      const { server, url } = await serve(0, '127.0.0.1', resolve(folder));
      try {
        results[i].visits.push(await firstVisit(browser, url));
        results[i].plays.push(await play(browser, url));
      } finally {
        server.close();
      }
      process.stderr.write(`web-bench: run ${run + 1}/${RUNS} ${label} done\n`);
    }
  }
} finally {
  await browser.close();
}

const names = [...new Set(results.flatMap((r) => r.visits.flatMap((v) => [...v.files.keys()])))].sort();
table('bytes as served, first visit', [
  ...names.map((name) => [name, results.map((r) => cell(r.visits.map((v) => v.files.get(name) ?? 0), 0))]),
  ['total', results.map((r) => cell(r.visits.map((v) => [...v.files.values()].reduce((a, b) => a + b, 0)), 0))],
  ['total KiB', results.map((r) => cell(r.visits.map((v) => [...v.files.values()].reduce((a, b) => a + b, 0) / 1024), 1))],
]);
table('start, first visit (ms)', [
  ['navigation to first frame', results.map((r) => cell(r.visits.map((v) => v.firstFrame), 0))],
  ['  to the 3D scene drawn (worker)', results.map((r) => cell(r.visits.map((v) => v.firstScene), 0))],
  ['navigation to consent form', results.map((r) => cell(r.visits.map((v) => v.consent), 0))],
]);
for (const at of ['at1', 'at4']) {
  const of = (key) => results.map((r) => r.plays.map((p) => p[at][key]));
  table(`24 jugglers, ${at === 'at1' ? '1x' : '4x'} CPU (per frame)`, [
    ['core step + view read, ms', of('step').map((v) => cell(v, 3))],
    ['  game frame in the core, ms', of('core').map((v) => cell(v, 3))],
    ['  view write in the core, ms', of('view').map((v) => cell(v, 3))],
    ['main thread, ms', of('mainMs').map((v) => cell(v, 1))],
    ['  of which script, ms', of('scriptMs').map((v) => cell(v, 1))],
    ['frames per second', of('fps').map((v) => cell(v, 1))],
    ['  of which drawn', of('drawnFps').map((v) => cell(v, 1))],
    [`long tasks in ${SECONDS} s`, of('longTasks').map((v) => cell(v, 0))],
    ['longest task, ms', of('longestMs').map((v) => cell(v, 0))],
    ['draw calls per frame drawn', of('draws').map((v) => cell(v, 0))],
    ['drawn at pixel ratio (at the end)', of('pixelRatio').map((v) => cell(v, 1))],
  ]);
}
console.log(`\n${RUNS} runs of ${SECONDS} s per throttle at device pixel ratio ${DPR}; median (lowest–highest); load average (1 min) ${loadBefore.toFixed(0)} before, ${loadavg()[0].toFixed(0)} after.`);
