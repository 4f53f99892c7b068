// The economy report: reads the simulation's data from the page and draws it. Every number is
// computed by `tamber sim`; this script only lays it out.
import {
  BarController, BarElement, CategoryScale, Chart, Filler, Legend, LinearScale, LineController, LineElement, LogarithmicScale,
  PointElement, Tooltip,
} from 'chart.js';

Chart.register(BarController, BarElement, CategoryScale, Filler, Legend, LinearScale, LineController, LineElement, LogarithmicScale,
  PointElement, Tooltip);
Chart.defaults.animation = false;
Chart.defaults.font.family = 'system-ui, -apple-system, "Segoe UI", Roboto, sans-serif';

const COLOURS = { greedy: '#2f6fdf', tapper: '#e07b00', idle: '#6b7280', adwatcher: '#8e44ad', casual: '#11998e' };
const SPARE = ['#c0392b', '#2c3e50', '#d35400', '#27ae60'];
const BAND = '\u200b';  // marks band edges, which the legend leaves out

const data = JSON.parse(document.getElementById('sim-data').textContent);
const summary = data.summary;
const baseline = summary.baseline;
const economies = summary.economies;
const strategies = summary.strategies;
const compared = economies.find((e) => e !== baseline);
let charts = 0;

function colour(strategy) {
  return COLOURS[strategy] ?? SPARE[strategies.indexOf(strategy) % SPARE.length];
}
function fade(hex, alpha) {
  const n = parseInt(hex.slice(1), 16);
  return `rgba(${n >> 16}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}
function isBaseline(economy) { return baseline && economy === baseline; }
function seriesName(economy, strategy) {
  return isBaseline(economy) ? `${strategy} · ${economy}` : strategy;
}

/** "45s", "12m 30s", "3h 05m". */
function duration(seconds) {
  if (seconds == null) return '—';
  const s = Math.round(seconds);
  if (s < 60) return `${s}s`;
  if (s < 3600) return s % 60 === 0 ? `${s / 60}m` : `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, '0')}s`;
  return `${Math.floor(s / 3600)}h ${String(Math.floor(s / 60) % 60).padStart(2, '0')}m`;
}
/** Log axes label only 1, 2 and 5 of each power of ten, which keeps their labels apart. */
function roundTick(v) {
  if (!(v > 0)) return false;
  const lead = v / 10 ** Math.floor(Math.log10(v) + 1e-9);
  return [1, 2, 5].some((d) => Math.abs(lead - d) < 1e-6);
}
function logTicks(format) {
  return { autoSkip: true, callback: (v) => (roundTick(v) ? format(v) : '') };
}

function money(v) {
  if (v == null) return '—';
  const units = [[1e12, 'T'], [1e9, 'B'], [1e6, 'M'], [1e3, 'k']];
  for (const [scale, suffix] of units) if (Math.abs(v) >= scale) return `${(v / scale).toFixed(1)}${suffix}`;
  return v.toFixed(v < 10 ? 2 : 0);
}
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
function canvasIn(s, name) {
  const canvas = el('canvas', { 'data-chart': name });
  s.append(el('div', { class: 'chart' }, canvas));
  return canvas;
}
function draw(canvas, config) {
  config.options.maintainAspectRatio = false;
  config.options.plugins = {
    legend: { labels: { filter: (item) => !item.text.startsWith(BAND), boxHeight: 2 } },
    ...config.options.plugins,
  };
  new Chart(canvas, config);
  charts++;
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

function overTime(key, title, how, format) {
  const s = section(title, how);
  const datasets = [];
  for (const band of data.bands) {
    const points = band.time.map((t, i) => ({
      x: t / 3600, p10: band[key].p10[i], median: band[key].median[i], p90: band[key].p90[i],
    }));
    datasets.push(...bandDatasets(seriesName(band.economy, band.strategy), colour(band.strategy),
      isBaseline(band.economy), points));
  }
  draw(canvasIn(s, key), {
    type: 'line',
    data: { datasets },
    options: {
      parsing: true,
      scales: {
        x: { type: 'linear', title: { display: true, text: 'hours since the first start' }, min: 0 },
        y: { type: 'logarithmic', title: { display: true, text: `${title} (log scale)` }, ticks: logTicks(format) },
      },
      plugins: { tooltip: { callbacks: { label: (c) => `${c.dataset.label}: ${format(c.parsed.y)}` } } },
    },
  });
}

function floors() {
  const s = section('Time to each floor',
    'Median time at which each floor is owned; the band spans the 10th to the 90th percentile. '
    + 'A line stops where fewer than half the games got there.');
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
  draw(canvasIn(s, 'floors'), {
    type: 'line',
    data: { datasets },
    options: {
      scales: {
        x: { type: 'linear', min: 2, max: 20, ticks: { stepSize: 1 }, title: { display: true, text: 'floor' } },
        // In minutes, so the ticks fall on whole minutes.
        y: { beginAtZero: true, title: { display: true, text: 'time since the first start' },
          ticks: { callback: (v) => duration(v * 60) } },
      },
      plugins: { tooltip: { callbacks: { label: (c) => `${c.dataset.label}: ${duration(c.parsed.y * 60)}` } } },
    },
  });
}

function waits() {
  const s = section('Longest wait between two purchases',
    'Per game, the longest stretch of play with nothing bought (the start and the end count). '
    + 'Bar: median; the thin line beside it: 10th to 90th percentile.');
  const datasets = [];
  for (const economy of economies) {
    const shown = strategies.filter((st) => group(economy, st));
    const bars = shown.map((st) => group(economy, st).longestWait);
    const hue = shown.map((st) => colour(st));
    datasets.push({
      type: 'bar', label: isBaseline(economy) ? `${economy} (baseline, pale)` : economy,
      data: bars.map((b) => (b.median == null ? null : b.median / 60)),
      backgroundColor: hue.map((c) => fade(c, isBaseline(economy) ? 0.35 : 0.8)),
      borderColor: hue, borderWidth: isBaseline(economy) ? 1 : 0,
    });
    datasets.push({
      type: 'bar', label: `${BAND}${economy} spread`, barPercentage: 0.08, grouped: true,
      data: bars.map((b) => (b.p10 == null || b.p90 == null ? null : [b.p10 / 60, b.p90 / 60])),
      backgroundColor: '#1d2330',
    });
  }
  draw(canvasIn(s, 'waits'), {
    type: 'bar',
    data: { labels: strategies, datasets },
    options: {
      scales: { y: { type: 'logarithmic', title: { display: true, text: 'minutes (log scale)' },
        ticks: logTicks((v) => duration(v * 60)) } },
      plugins: {
        legend: { display: economies.length > 1, labels: { filter: (item) => !item.text.startsWith(BAND) } },
        tooltip: { callbacks: { label: (c) => `${c.dataset.label.replace(BAND, '')}: ${
          Array.isArray(c.raw) ? `${duration(c.raw[0] * 60)} – ${duration(c.raw[1] * 60)}` : duration(c.raw * 60)}` } },
      },
    },
  });
}

/** Rows of the milestone tables: levels and bonus rounds come every few minutes for hours, so the
 * tables list the first ones and every fifth (summary.json and milestones.csv have them all). */
function listed(name) {
  const [kind, number] = name.split(' ');
  const n = Number(number);
  if (kind === 'level') return n === 2 || n % 5 === 0;
  if (kind === 'bonus') return n <= 3 || n % 5 === 0;
  return true;
}
const LISTED_NOTE = ' Levels 2, 5, 10, ... and bonus rounds 1–3, 5, 10, ... are listed; summary.json has every one.';

function table(head, rows) {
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
  return el('div', { class: 'scroll' }, el('table', {}, thead, tbody));
}

function reachedText(m, games) {
  if (!m) return { text: 'never', class: 'never' };
  if (m.median == null) return { text: `${m.reached} of ${games} games`, class: 'never' };
  const spread = ` (${duration(m.p10)} – ${duration(m.p90)})`;
  return { text: `${duration(m.median)}${spread}${m.reached < games ? ` · ${m.reached} of ${games}` : ''}` };
}

function milestoneTable(economy) {
  const s = section(economies.length > 1 ? `Milestones with ${economy}` : 'Milestones',
    `Median time of the first of each, with the 10th–90th percentile; "k of n" when only k of n games got there.${LISTED_NOTE}`,
    true);
  const cols = strategies.map((strategy) => group(economy, strategy)).filter(Boolean);
  const rows = summary.milestoneNames.filter(listed)
    .map((name) => [name, ...cols.map((g) => reachedText(g.milestones[name], g.games))]);
  s.append(table(['milestone', ...cols.map((g) => g.strategy)], rows));
}

function differenceTable() {
  const s = section(`${compared} against ${baseline}`,
    `Median first time of each milestone, ${baseline} → ${compared}; green: reached earlier with ${compared}, red: later.${LISTED_NOTE}`,
    true);
  const rows = [];
  for (const name of summary.milestoneNames.filter(listed)) {
    const row = [name];
    for (const strategy of strategies) {
      const a = group(baseline, strategy)?.milestones[name]?.median;
      const b = group(compared, strategy)?.milestones[name]?.median;
      if (a == null && b == null) row.push({ text: '—', class: 'never' });
      else if (a == null || b == null) {
        row.push({ text: `${duration(a)} → ${duration(b)}`, class: b == null ? 'later' : 'earlier' });
      } else {
        const pct = a > 0 ? ((b - a) / a) * 100 : 0;
        row.push({ text: `${duration(a)} → ${duration(b)} (${pct >= 0 ? '+' : '−'}${Math.abs(pct).toFixed(0)}%)`,
          class: Math.abs(pct) < 0.5 ? '' : b < a ? 'earlier' : 'later' });
      }
    }
    rows.push(row);
  }
  s.append(table(['milestone', ...strategies], rows));
}

function incomeTable() {
  const s = section('Income per second at 1, 2, 4 and 8 hours',
    'As the earnings label shows it (0 while a casual player is away): median (10th – 90th percentile).');
  const marks = Object.keys(summary.groups[0]?.incomePerSecondAt ?? {});
  if (marks.length === 0) {
    s.append(el('p', { class: 'how' }, 'The games were shorter than an hour: see the income chart.'));
    return;
  }
  const rows = [];
  for (const economy of economies)
    for (const strategy of strategies) {
      const g = group(economy, strategy);
      if (!g) continue;
      rows.push([seriesName(economy, strategy).replace(' (baseline, dashed)', ' (baseline)'),
        ...marks.map((m) => { const v = g.incomePerSecondAt[m]; return `${money(v.median)} (${money(v.p10)} – ${money(v.p90)})`; })]);
    }
  s.append(table(['', ...marks], rows));
}

function header() {
  const games = summary.groups.reduce((n, g) => n + g.games, 0);
  const runs = summary.groups[0]?.games ?? 0;
  document.getElementById('what').textContent =
    `${games} games: ${runs} seeds × ${strategies.join(', ')}` +
    `${economies.length > 1 ? ` × ${economies.join(' vs ')}` : ` on ${economies[0]}`}, ` +
    `${duration(summary.seconds)} each from the first start, step ${(summary.dt * 1000).toFixed(1)} ms.` +
    (baseline ? ` Solid lines: ${compared}; dashed lines and pale bars: the baseline ${baseline}.` : '');
}

header();
overTime('money', 'Money held', 'Median money on hand over time; the band spans the 10th to the 90th percentile of the games.', money);
overTime('income', 'Income per second', 'Earnings per second as the game shows them; the band spans the 10th to the 90th percentile.', money);
floors();
waits();
if (baseline && compared) differenceTable();
for (const economy of economies) milestoneTable(economy);
incomeTable();
document.body.dataset.charts = String(charts);
window.reportReady = true;
