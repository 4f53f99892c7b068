// Where the page's main thread spends a frame: a Chromium trace of a few seconds at 24 jugglers,
// at 1x and 4x CPU throttle, broken down by trace event (self time, per frame drawn) for the
// renderer's main thread, and the busiest events of the compositor and GPU threads beside it.
//
//   node bench/trace.mjs [--seconds S] [--top N] [--dpr R] [--save DIR] [label=folder ...]
//
// With no folder it traces web/dist. --save keeps each trace as JSON (for DevTools' Performance
// panel).
import { writeFileSync } from 'node:fs';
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
  return at < 0 ? fallback : args.splice(at, 2)[1];
};
const SECONDS = Number(option('--seconds', 3));
const TOP = Number(option('--top', 14));
const SAVE = option('--save', '');
const DPR = Number(option('--dpr', 1));
const pages = args.length ? args.map((a) => a.split('=')) : [['page', join(web, 'dist')]];
const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'gpu', 'cc', 'viz', 'v8.execute', 'blink', 'toplevel'];

/** The trace's events, read from the stream Chromium hands back. */
async function trace(cdp, ms, page) {
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES }, transferMode: 'ReportEvents' });
  const from = await page.evaluate(() => window.tamber.stats.frames);
  await page.waitForTimeout(ms);
  const to = await page.evaluate(() => window.tamber.stats.frames);
  await cdp.send('Tracing.end');
  await done;
  return { events, frames: Math.max(1, to - from) };
}

/** Self time (ms) by event name on each thread, from complete and begin/end events. */
function selfTimes(events) {
  const names = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  const byThread = new Map();
  const spans = new Map();
  const open = new Map();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph === 'X' && e.dur !== undefined) {
      if (!spans.has(key)) spans.set(key, []);
      spans.get(key).push({ name: e.name, ts: e.ts, end: e.ts + e.dur });
    } else if (e.ph === 'B') {
      if (!open.has(key)) open.set(key, []);
      open.get(key).push(e);
    } else if (e.ph === 'E') {
      const b = open.get(key)?.pop();
      if (b) {
        if (!spans.has(key)) spans.set(key, []);
        spans.get(key).push({ name: b.name, ts: b.ts, end: e.ts });
      }
    }
  }
  for (const [key, list] of spans) {
    list.sort((a, b) => a.ts - b.ts || b.end - a.end);
    const stack = [];
    const self = new Map();
    const add = (s) => self.set(s.name, (self.get(s.name) ?? 0) + s.self);
    for (const s of list) {
      while (stack.length && stack[stack.length - 1].end <= s.ts) add(stack.pop());
      s.self = s.end - s.ts;
      if (stack.length) stack[stack.length - 1].self -= Math.min(s.end, stack[stack.length - 1].end) - s.ts;
      stack.push(s);
    }
    while (stack.length) add(stack.pop());
    const thread = names.get(key) ?? key;
    const into = byThread.get(thread) ?? new Map();
    for (const [n, us] of self) into.set(n, (into.get(n) ?? 0) + us / 1000);
    byThread.set(thread, into);
  }
  return byThread;
}

async function traceAt(browser, url, rate, label) {
  const context = await browser.newContext(phone(DPR));
  const page = await playing24(context, url);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.evaluate(() => window.tamber.fixedStep(1 / 60));
  await page.waitForTimeout(1000);
  const { events, frames } = await trace(cdp, SECONDS * 1000, page);
  await context.close();
  if (SAVE) writeFileSync(join(SAVE, `trace-${label}-${rate}x.json`), JSON.stringify({ traceEvents: events }));
  return { byThread: selfTimes(events), frames };
}

const browser = await launch();
try {
  for (const [label, folder] of pages) {
    const { server, url } = await serve(0, '127.0.0.1', resolve(folder));
    try {
      for (const rate of [1, 4]) {
        const { byThread, frames } = await traceAt(browser, url, rate, label);
        console.log(`\n${label} at ${rate}x: ${frames} frames in ${SECONDS} s (load ${loadavg()[0].toFixed(1)})`);
        for (const [thread, self] of byThread) {
          if (!/CrRendererMain|Compositor|VizCompositor|CrGpuMain/.test(thread)) continue;
          const total = [...self.values()].reduce((a, b) => a + b, 0);
          console.log(`  ${thread}: ${(total / frames).toFixed(2)} ms a frame in traced events`);
          const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, TOP);
          for (const [name, ms] of top) console.log(`    ${(ms / frames).toFixed(3).padStart(8)}  ${name}`);
        }
      }
    } finally {
      server.close();
    }
  }
} finally {
  await browser.close();
}
