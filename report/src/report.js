// The economy report: reads the simulation's data from the page and draws it. Every number is
// computed by `tamber sim`; this script only lays it out.
import {
  BarController, BarElement, CategoryScale, Chart, Filler, Legend, LinearScale, LineController, LineElement, LogarithmicScale,
  PointElement, ScatterController, Tooltip,
} from 'chart.js';

Chart.register(BarController, BarElement, CategoryScale, Filler, Legend, LinearScale, LineController, LineElement, LogarithmicScale,
  PointElement, ScatterController, Tooltip);
Chart.defaults.animation = false;
Chart.defaults.font.family = 'system-ui, -apple-system, "Segoe UI", Roboto, sans-serif';

const COLOURS = { greedy: '#2f6fdf', tapper: '#e07b00', idle: '#6b7280', adwatcher: '#8e44ad', casual: '#11998e' };
const SPARE = ['#c0392b', '#2c3e50', '#d35400', '#27ae60', '#7f8c8d', '#16a085', '#8e44ad'];
const FLAG = '#d0021b';
const BAND = '\u200b';  // marks band edges, which the legend leaves out
const BOTS = {
  greedy: 'a keen player: taps all the time and every half second plays the bonus, buys the next floor, a skin or the '
    + 'cheapest upgrade it can afford, or, with nothing else to do, takes a rewarded offer (one every 30 to 60 s at most)',
  tapper: 'taps the play area about three times a second and never buys anything',
  idle: 'opens the game and does nothing: no taps, no purchases',
  adwatcher: 'plays like greedy and takes every rewarded-ad offer it sees',
  casual: 'plays like greedy for 3 to 8 minutes about six times a day (8:00 to 23:00), away in between; away time is not played',
};

const data = JSON.parse(document.getElementById('sim-data').textContent);
const summary = data.summary;
const setup = summary.setup ?? {};
const baseline = summary.baseline;
const economies = summary.economies;
const strategies = summary.strategies;
const sweep = setup.sweep ?? null;
const compared = economies.filter((e) => e !== baseline);
let charts = 0;

function colour(strategy) {
  return COLOURS[strategy] ?? SPARE[strategies.indexOf(strategy) % SPARE.length];
}
function economyColour(economy) { return SPARE[economies.indexOf(economy) % SPARE.length]; }
function fade(hex, alpha) {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${n >> 16}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}
function isBaseline(economy) { return baseline && economy === baseline; }
function seriesName(economy, strategy) {
  return economies.length > 1 ? `${strategy} · ${economy}` : strategy;
}

/** "45s", "12m 30s", "3h 05m". */
function duration(seconds) {
  if (seconds == null) return '—';
  const s = Math.round(seconds);
  if (Math.abs(s) < 60) return `${s}s`;
  if (Math.abs(s) < 3600) return s % 60 === 0 ? `${s / 60}m` : `${Math.trunc(s / 60)}m ${String(Math.abs(s) % 60).padStart(2, '0')}s`;
  return `${Math.trunc(s / 3600)}h ${String(Math.floor(Math.abs(s) / 60) % 60).padStart(2, '0')}m`;
}
function signed(seconds) { return seconds == null ? '—' : `${seconds > 0 ? '+' : seconds < 0 ? '−' : '±'}${duration(Math.abs(seconds))}`; }
/** A round step for a time axis of `span` seconds: at most about ten ticks. */
function timeStep(span) {
  const steps = [60, 120, 300, 600, 900, 1800, 3600, 7200, 14400, 21600, 43200, 86400];
  return steps.find((s) => span / s <= 10) ?? 86400 * Math.ceil(span / 864000);
}
function money(v) {
  if (v == null) return '—';
  const units = [[1e12, 'T'], [1e9, 'B'], [1e6, 'M'], [1e3, 'k']];
  for (const [scale, suffix] of units) if (Math.abs(v) >= scale) return `${(v / scale).toFixed(1)}${suffix}`;
  return v.toFixed(v < 10 ? 2 : 0);
}
function count(v) { return v == null ? '—' : v >= 100 ? v.toFixed(0) : v >= 10 ? v.toFixed(1) : v.toFixed(2); }
function usd(v) { return v == null ? '—' : `$${v >= 1 ? v.toFixed(2) : v.toFixed(3)}`; }
function group(economy, strategy) {
  return summary.groups.find((g) => g.economy === economy && g.strategy === strategy);
}
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  for (const c of children) node.append(c);
  return node;
}
function section(title, how, wide = false) {
  const s = el('section', wide ? { class: 'wide' } : {}, el('h2', {}, title), el('p', { class: 'how' }, how));
  document.getElementById('main').append(s);
  return s;
}
function canvasIn(s, name, small = false) {
  const canvas = el('canvas', { 'data-chart': name });
  s.append(el('div', { class: small ? 'chart small' : 'chart' }, canvas));
  return canvas;
}
/** Writes the value above a bar cut off by the axis's top. */
const overTop = {
  id: 'overTop',
  afterDatasetsDraw(chart) {
    const { ctx, chartArea, scales } = chart;
    const top = scales.y.max;
    chart.data.datasets.forEach((ds, i) => {
      if (!ds.full) return;
      chart.getDatasetMeta(i).data.forEach((bar, j) => {
        if (ds.full[j] == null || ds.full[j] <= top) return;
        ctx.save();
        ctx.fillStyle = '#1d2330';
        ctx.font = '600 11px system-ui';
        ctx.textAlign = 'center';
        ctx.fillText(`▲ ${ds.label.startsWith(BAND) ? '' : duration(ds.full[j] * 60)}`, bar.x, chartArea.top + 12);
        ctx.restore();
      });
    });
  },
};
function draw(canvas, config) {
  config.options.maintainAspectRatio = false;
  config.options.plugins = {
    legend: { labels: { filter: (item) => !item.text.startsWith(BAND), boxHeight: 2 } },
    ...config.options.plugins,
  };
  config.plugins = [overTop];
  const chart = new Chart(canvas, config);
  charts++;
  return chart;
}
/** A linear/log switch for a chart's y axis; linear first, log hides zeros. */
function logToggle(s, chart) {
  const button = el('button', { type: 'button', class: 'toggle' }, 'log scale');
  button.addEventListener('click', () => {
    const log = chart.options.scales.y.type !== 'logarithmic';
    chart.options.scales.y.type = log ? 'logarithmic' : 'linear';
    button.textContent = log ? 'linear scale' : 'log scale';
    chart.update();
  });
  s.querySelector('h2, h3').append(' ', button);
}

/** Three datasets per line: the 10th and 90th percentiles as a shaded band, the median on top. */
function bandDatasets(label, hue, dashed, points) {
  const edge = { borderWidth: 0, pointRadius: 0, spanGaps: false };
  return [
    { ...edge, label: `${BAND}${label} p10`, data: points.map((p) => ({ x: p.x, y: p.p10 })), fill: false },
    { ...edge, label: `${BAND}${label} p90`, data: points.map((p) => ({ x: p.x, y: p.p90 })), fill: '-1',
      backgroundColor: fade(hue, dashed ? 0.08 : 0.16) },
    { label, data: points.map((p) => ({ x: p.x, y: p.median })), borderColor: hue, backgroundColor: hue,
      borderWidth: 2, borderDash: dashed ? [6, 4] : [], pointRadius: points.length > 40 ? 0 : 3, fill: false },
  ];
}
/** A y axis in minutes with ticks at round minutes or hours for the data's range. */
function minuteAxis(datasets, text) {
  const top = Math.max(1, ...datasets.flatMap((d) => d.data.map((p) => p.y ?? 0)));
  return { beginAtZero: true, title: { display: true, text }, ticks: { stepSize: timeStep(top * 60) / 60, callback: (v) => duration(v * 60) } };
}
function timeAxis(text) {
  const step = timeStep(summary.seconds);
  return { type: 'linear', min: 0, max: summary.seconds / 3600, title: { display: true, text },
    ticks: { stepSize: step / 3600, callback: (v) => duration(v * 3600) } };
}

// --- what was played ---------------------------------------------------------------------

function header() {
  const games = summary.groups.reduce((n, g) => n + g.games, 0);
  const runs = summary.groups[0]?.games ?? 0;
  document.getElementById('what').textContent =
    `${games} games: ${runs} seeds × ${strategies.join(', ')}` +
    `${economies.length > 1 ? ` × ${economies.length} economies` : ` on ${economies[0]}`}, ` +
    `${duration(summary.seconds)} each from the first start, step ${(summary.dt * 1000).toFixed(1)} ms.` +
    (baseline ? ` Dashed lines and pale bars: the baseline ${baseline}.` : '');
  const facts = document.getElementById('facts');
  if (setup.command) facts.append(el('div', {}, el('b', {}, 'command: '), el('code', {}, `${setup.command} --seeds ${summary.seeds}`)));
  if (setup.build) facts.append(el('div', {}, el('b', {}, 'build: '), setup.build));
  if (setup.partial) {
    facts.append(el('div', { class: 'flag', 'data-flag': 'partial' },
      'Partial run: it was stopped before every game ended; only the games that ended are shown.'));
  }
}

function flags() {
  const flagged = summary.groups.filter((g) => g.flagged.length > 0);
  const s = section('Game outcomes',
    'Every game is watched as it plays: "stalled" means a purchase the player wanted and could afford did not happen for too '
    + 'long; "violated" means the record or the play flags broke a rule. Flagged games are drawn in red on the charts '
    + 'and left out of the milestone times and the comparison (a stall is a game fault, not an economy effect).', true);
  if (flagged.length === 0) {
    s.append(el('p', { class: 'ok', 'data-flag': 'none' }, `All ${summary.groups.reduce((n, g) => n + g.games, 0)} games finished clean.`));
    return;
  }
  const total = flagged.reduce((n, g) => n + g.flagged.length, 0);
  s.append(el('p', { class: 'flag', 'data-flag': 'games' }, `${total} game${total > 1 ? 's' : ''} flagged: left out of the milestone medians.`));
  const rows = [];
  for (const g of flagged)
    for (const f of g.flagged)
      rows.push([seriesName(g.economy, g.strategy), String(f.seed), { text: f.outcome, class: 'later' }, duration(f.at), f.what ?? '', f.state ?? '']);
  s.append(table(['economy · strategy', 'seed', 'outcome', 'first seen', 'check', 'the game then'], rows, 'flags'));
  const counts = summary.groups.map((g) => [seriesName(g.economy, g.strategy), String(g.outcomes.finished),
    String(g.outcomes.stalled), String(g.outcomes.violated)]);
  s.append(table(['', 'finished', 'stalled', 'violated'], counts));
}

function economyDiff() {
  const listed = setup.economies ?? [];
  if (listed.length === 0) return;
  const s = section('What each economy changes',
    'Against the shipped assets: the tables, remote values and bonus values that differ, from → to.', true);
  const rows = [];
  for (const e of listed) {
    if (e.changes.length === 0) rows.push([e.label, e.file, 'nothing (the shipped tables)', '']);
    for (const c of e.changes) rows.push([e.label, e.file, c.what, `${c.from} → ${c.to}`]);
  }
  s.append(table(['economy', 'file', 'what', 'from → to'], rows));
}

function bots() {
  const s = section('The players', 'Each strategy is a scripted player that sees only the screen and acts through clicks and taps.', true);
  s.append(el('ul', {}, ...strategies.map((st) => el('li', {}, el('b', {}, st), `: ${BOTS[st] ?? 'a scripted player'}`))));
}

// --- charts ------------------------------------------------------------------------------

/** One small chart per strategy: its economies' bands and its flagged games. */
function overTime(key, title, how, format) {
  const s = section(title, how, true);
  const grid = el('div', { class: 'grid' });
  s.append(grid);
  for (const strategy of strategies) {
    const cell = el('div', {}, el('h3', {}, strategy));
    grid.append(cell);
    const datasets = [];
    for (const band of data.bands.filter((b) => b.strategy === strategy)) {
      const points = band.time.map((t, i) => ({ x: t / 3600, p10: band[key].p10[i], median: band[key].median[i], p90: band[key].p90[i] }));
      const hue = economies.length > 1 && !baseline ? economyColour(band.economy) : colour(strategy);
      datasets.push(...bandDatasets(economies.length > 1 ? band.economy : strategy, hue, isBaseline(band.economy), points));
      for (const f of band.flagged)
        datasets.push({ label: `${f.outcome} seed ${f.seed}${economies.length > 1 ? ` (${band.economy})` : ''}`,
          data: band.time.map((t, i) => ({ x: t / 3600, y: f[key][i] })), borderColor: FLAG, borderWidth: 1.5,
          borderDash: [2, 3], pointRadius: 0, fill: false });
    }
    const chart = draw(canvasIn(cell, `${key}-${strategy}`, true), {
      type: 'line', data: { datasets },
      options: {
        parsing: true,
        scales: { x: timeAxis('time since the first start'), y: { type: 'linear', beginAtZero: true, ticks: { callback: (v) => format(v) } } },
        plugins: { tooltip: { callbacks: { label: (c) => `${c.dataset.label.replace(BAND, '')}: ${format(c.parsed.y)}` } } },
      },
    });
    logToggle(cell, chart);
  }
}

function floors() {
  const s = section('Time to each floor',
    'Median time at which each floor is owned, over the clean games; the band spans the 10th to the 90th percentile. '
    + 'A line stops where fewer than half the games got there. Red crosses: the floors of flagged games.', true);
  const datasets = [];
  for (const economy of economies) {
    for (const strategy of strategies) {
      const g = group(economy, strategy);
      if (!g) continue;
      const points = [];
      for (let floor = 2; floor <= 20; floor++) {
        const m = g.milestones[`floor ${floor}`];
        const h = (v) => (v == null ? null : v / 60);
        points.push({ x: floor, p10: h(m?.p10), median: h(m?.median), p90: h(m?.p90) });
      }
      if (points.every((p) => p.p10 == null)) continue;
      datasets.push(...bandDatasets(seriesName(economy, strategy), colour(strategy), isBaseline(economy), points));
    }
  }
  const crosses = [];
  for (const band of data.bands)
    for (const f of band.flagged)
      for (const [name, t] of Object.entries(f.floors)) crosses.push({ x: Number(name.split(' ')[1]), y: t / 60, seed: f.seed });
  if (crosses.length) {
    datasets.push({ type: 'scatter', label: 'flagged games', data: crosses, pointStyle: 'crossRot', pointRadius: 6,
      borderColor: FLAG, backgroundColor: FLAG });
  }
  draw(canvasIn(s, 'floors'), {
    type: 'line', data: { datasets },
    options: {
      scales: {
        x: { type: 'linear', min: 2, max: 20, ticks: { stepSize: 1 }, title: { display: true, text: 'floor' } },
        y: minuteAxis(datasets, 'time since the first start'),
      },
      plugins: { tooltip: { callbacks: { label: (c) => `${c.dataset.label}: ${duration(c.parsed.y * 60)}` } } },
    },
  });
}

function waits() {
  const s = section('Longest wait between two purchases',
    'Per game, the longest stretch of play with nothing bought (the start and the end count). Bar: median; the thin bar: '
    + '10th to 90th percentile; red crosses: flagged games. The idle and tapper players never buy: their wait is the whole game. A bar past the top '
    + 'carries its value there.', true);
  const datasets = [];
  let highest = 0;
  for (const economy of economies) {
    const bars = strategies.map((st) => group(economy, st)?.longestWait ?? {});
    for (const b of bars) if (b.median != null && !['idle', 'tapper'].includes(strategies[bars.indexOf(b)])) highest = Math.max(highest, b.p90 / 60);
    const medians = bars.map((b) => (b.median == null ? null : b.median / 60));
    datasets.push({
      type: 'bar', label: isBaseline(economy) ? `${economy} (baseline, pale)` : economy, data: medians, full: medians,
      backgroundColor: strategies.map((st) => fade(colour(st), isBaseline(economy) ? 0.35 : 0.8)),
      borderColor: strategies.map((st) => colour(st)), borderWidth: isBaseline(economy) ? 1 : 0,
    });
    datasets.push({
      type: 'bar', label: `${BAND}${economy} spread`, barPercentage: 0.08, grouped: true,
      data: bars.map((b) => (b.p10 == null || b.p90 == null ? null : [b.p10 / 60, b.p90 / 60])), backgroundColor: '#1d2330',
    });
  }
  const flagged = data.bands.flatMap((b) => b.flagged.map((f) => ({ x: b.strategy, y: f.longestWait / 60, seed: f.seed })));
  if (flagged.length) {
    datasets.push({ type: 'scatter', label: 'flagged games', data: flagged, pointStyle: 'crossRot', pointRadius: 6,
      borderColor: FLAG, backgroundColor: FLAG });
  }
  const top = highest > 0 ? Math.ceil(highest * 1.2) : undefined;
  draw(canvasIn(s, 'waits'), {
    type: 'bar', data: { labels: strategies, datasets },
    options: {
      scales: { y: { min: 0, max: top, title: { display: true, text: 'minutes' }, ticks: { callback: (v) => duration(v * 60) } } },
      plugins: {
        legend: { display: economies.length > 1, labels: { filter: (item) => !item.text.startsWith(BAND) } },
        tooltip: { callbacks: { label: (c) => `${c.dataset.label.replace(BAND, '')}: ${
          Array.isArray(c.raw) ? `${duration(c.raw[0] * 60)} – ${duration(c.raw[1] * 60)}` : duration(c.raw * 60)}` } },
      },
    },
  });
}

function sweepChart() {
  if (!sweep) return;
  const s = section(`Milestones against ${sweep.path}`,
    `Every variant plays the same seeds; each point is the median time of the milestone over its clean games, the band `
    + `the 10th to 90th percentile. ${sweep.factors ? 'The axis is the factor applied to the shipped value.' : ''} `
    + 'A point is missing where fewer than half the games got there.', true);
  const names = summary.milestoneNames;
  const select = el('select', { 'data-select': 'milestone' }, ...names.map((n) => el('option', { value: n }, n)));
  select.value = names.includes('floor 10') ? 'floor 10' : names[0];
  s.querySelector('h2').append(' ', select);
  const datasetsFor = (name) => strategies.flatMap((strategy) => {
    const points = sweep.labels.map((label, i) => {
      const m = group(label, strategy)?.milestones[name];
      const h = (v) => (v == null ? null : v / 60);
      return { x: sweep.values[i], p10: h(m?.p10), median: h(m?.median), p90: h(m?.p90) };
    });
    return bandDatasets(strategy, colour(strategy), false, points);
  });
  const first = datasetsFor(select.value);
  const chart = draw(canvasIn(s, 'sweep'), {
    type: 'line', data: { datasets: first },
    options: {
      scales: {
        x: { type: 'linear', title: { display: true, text: sweep.factors ? `${sweep.path} × the shipped value` : sweep.path } },
        y: minuteAxis(first, 'time since the first start'),
      },
      plugins: { tooltip: { callbacks: { label: (c) => `${c.dataset.label}: ${duration(c.parsed.y * 60)}` } } },
    },
  });
  select.addEventListener('change', () => {
    chart.data.datasets = datasetsFor(select.value);
    const { ticks } = minuteAxis(chart.data.datasets, '');
    chart.options.scales.y.ticks = ticks;
    chart.update();
  });
  logToggle(s, chart);
}

// --- tables ------------------------------------------------------------------------------

/** Rows of the milestone tables: levels and bonus rounds come every few minutes for hours, so the
 * tables list the first ones and every fifth (summary.json and milestones.csv have them all). */
function listed(name) {
  const [kind, number] = name.split(' ');
  const n = Number(number);
  if (kind === 'level') return n === 2 || n % 5 === 0;
  if (kind === 'bonus') return n <= 3 || n % 5 === 0;
  return true;
}
const LISTED_NOTE = ' Levels 2, 5, 10, ... and bonus rounds 1–3, 5, 10, ... are listed; summary.json has every one.'
  + ' Level rows and bonus rows run on fixed clocks (play time and the bonus meter), whatever the economy.';

function table(head, rows, name) {
  const thead = el('thead', {}, el('tr', {}, ...head.map((h) => el('th', {}, h))));
  const tbody = el('tbody');
  for (const row of rows) {
    const tr = el('tr');
    for (const cell of row) {
      const td = el('td');
      if (cell && typeof cell === 'object') {
        td.textContent = cell.text;
        if (cell.class) td.className = cell.class;
      } else td.textContent = cell;
      tr.append(td);
    }
    tbody.append(tr);
  }
  return el('div', { class: 'scroll' }, el('table', name ? { 'data-table': name } : {}, thead, tbody));
}

function reachedText(m, counted) {
  if (!m) return { text: `0 of ${counted}`, class: 'never' };
  if (m.median == null) return { text: `${m.reached} of ${counted}`, class: 'never' };
  return { text: `${duration(m.median)} (${duration(m.p10)} – ${duration(m.p90)}) · ${m.reached} of ${counted}` };
}
function leftOut(cols) {
  const out = cols.filter((g) => g.counted < g.games).map((g) => `${g.strategy}: ${g.games - g.counted} of ${g.games}`);
  return out.length ? ` Flagged games left out (${out.join(', ')}).` : '';
}

function milestoneTable(economy) {
  const cols = strategies.map((strategy) => group(economy, strategy)).filter(Boolean);
  const s = section(economies.length > 1 ? `Milestones with ${economy}` : 'Milestones',
    `Median time of the first of each over the clean games, with the 10th–90th percentile, and how many of them got there.${
      leftOut(cols)}${LISTED_NOTE}`, true);
  const rows = summary.milestoneNames.filter(listed).map((name) => [name, ...cols.map((g) => reachedText(g.milestones[name], g.counted))]);
  s.append(table(['milestone', ...cols.map((g) => g.strategy)], rows, `milestones-${economy}`));
}

function differenceTable(economy) {
  const s = section(`${economy} against ${baseline}`,
    `Per seed, the time of each milestone with ${economy} minus with ${baseline} (both play the same seeds); the median `
    + 'difference and its 90 % bootstrap interval. Green: earlier, red: later, coloured only when the interval excludes '
    + 'zero. A game that never got there counts as getting there at the end of the run, so the difference is a bound. '
    + `"k → k′ of n": games that got there, before → after, of the seed pairs where neither game was flagged.${LISTED_NOTE}`, true);
  const rows = [];
  const byStrategy = Object.fromEntries((summary.comparison ?? []).filter((c) => c.economy === economy).map((c) => [c.strategy, c]));
  for (const name of summary.milestoneNames.filter(listed)) {
    const row = [name];
    for (const strategy of strategies) {
      const c = byStrategy[strategy];
      const m = c?.milestones[name];
      if (!m) { row.push({ text: '—', class: 'never' }); continue; }
      const reached = `${m.reachedBefore} → ${m.reachedAfter} of ${c.seeds}`;
      const cls = m.low > 0 ? 'later' : m.high < 0 ? 'earlier' : '';
      row.push({ text: `${signed(m.median)} (${signed(m.low)} … ${signed(m.high)}) · ${reached}`, class: cls });
    }
    rows.push(row);
  }
  s.append(table(['milestone', ...strategies], rows, `difference-${economy}`));
}

function atHoursTable(key, title, how, format) {
  const s = section(title, how);
  const marks = Object.keys(summary.groups[0]?.[key] ?? {});
  if (marks.length === 0) {
    s.append(el('p', { class: 'how' }, 'The games were shorter than an hour: see the charts.'));
    return;
  }
  const rows = summary.groups.map((g) => [seriesName(g.economy, g.strategy),
    ...marks.map((m) => { const v = g[key][m]; return `${format(v.median)} (${format(v.p10)} – ${format(v.p90)})`; })]);
  s.append(table(['', ...marks], rows));
}

function adsTable() {
  const s = section('Ads and revenue',
    'Per game, median (10th – 90th percentile): ads shown by format and revenue (USD) per player-day (a day since the '
    + 'first start: a player who never leaves plays all of it), per session and per hour played.', true);
  const kinds = [['revenue', usd], ['interstitials', count], ['rewarded', count], ['banners', count]];
  const per = [['perPlayerDay', 'day'], ['perSession', 'session'], ['perHourPlayed', 'hour played']];
  const head = ['', ...kinds.flatMap(([k]) => per.map(([, p]) => `${k} / ${p}`))];
  const rows = summary.groups.map((g) => [seriesName(g.economy, g.strategy),
    ...kinds.flatMap(([k, f]) => per.map(([p]) => f(g.ads[k][p].median)))]);
  s.append(table(head, rows, 'ads'));
}

function sessionsTable() {
  const s = section('Sessions',
    'A session runs from the player\'s arrival to their leaving; players other than casual play one session. Per session, '
    + 'median (10th – 90th percentile) over every session of the games.', true);
  const spread = (v, f) => `${f(v.median)} (${f(v.p10)} – ${f(v.p90)})`;
  const rows = summary.groups.map((g) => [seriesName(g.economy, g.strategy), spread(g.sessions.perGame, count),
    spread(g.sessions.length, duration), spread(g.sessions.purchases, count), spread(g.sessions.adsShown, count),
    spread(g.sessions.adRevenue, usd), spread(g.sessions.moneyEarned, money), spread(g.sessions.milestones, count)]);
  s.append(table(['', 'sessions per game', 'length', 'purchases', 'ads shown', 'ad revenue', 'money earned', 'milestones'], rows, 'sessions'));
}

function targetTable() {
  if (!(setup.target ?? []).length) return;
  const s = section('Pacing target',
    'Each goal of the target file against the median time over the clean games, and how many got there in time.', true);
  const rows = [];
  for (const g of summary.groups)
    for (const t of g.target ?? [])
      rows.push([seriesName(g.economy, g.strategy), `${t.milestone} by ${duration(t.by)}`, duration(t.median),
        `${t.within} of ${g.counted}`, { text: t.on ? 'on target' : 'off target', class: t.on ? 'earlier' : 'later' }]);
  s.append(table(['', 'goal', 'median', 'in time', ''], rows, 'target'));
}

header();
flags();
economyDiff();
bots();
sweepChart();
overTime('earned', 'Money earned', 'Money earned since the start, purchases not subtracted: the measure of progress. '
  + 'Median with the 10th–90th percentile band (flagged games included, and drawn in red one by one); a casual '
  + 'player\'s line is flat while away.', money);
overTime('earnedPerSecond', 'Money earned per second', 'Money earned per second played over each sample period '
  + '(held while a casual player is away).', money);
overTime('money', 'Money held', 'Money on hand: it falls at every purchase, so it says little about progress.', money);
floors();
waits();
for (const economy of compared) if (baseline) differenceTable(economy);
targetTable();
for (const economy of economies) milestoneTable(economy);
atHoursTable('earnedPerSecondAt', 'Money earned per second at 1, 2, 4, … hours',
  'Money earned per second of play over the last sample period before the hour (a casual player\'s last play).', money);
atHoursTable('incomeLabelAt', 'The earnings label at 1, 2, 4, … hours',
  'The game\'s own "/s" label: the sum of the jugglers\' per-bounce amounts, not money per second.', money);
adsTable();
sessionsTable();
document.body.dataset.charts = String(charts);
window.reportReady = true;
