// The developer console opens by a deliberate gesture only: the backquote key, a long press on
// the stage's top-right corner, or `?console` in the address. Nothing of it lies over the game.
// It shows the live log, the events the services sent, the ad state, the remote values and the
// frame figures, with switches for going offline and for the ad network's profile (a reload
// with ?ads=<profile>, as the profile is read when the network starts).
import type { Core } from '../core/Core';
import type { View } from '../core/View';
import { el } from './dom';

declare const __AD_PROFILES__: string[];

type Tab = 'log' | 'events' | 'ads' | 'remote' | 'frame';
const TABS: Tab[] = ['log', 'events', 'ads', 'remote', 'frame'];
const KEEP = 500;
/** The console redraws this often while open (ms), not every frame. */
const REDRAW_MS = 250;

/** The corner (px square) a long press opens the console from, and how long the press is. */
const CORNER = 44;
const LONG_PRESS_MS = 1200;

/** Calls `open` when a press stays in the stage's top-right corner for LONG_PRESS_MS; the click
 *  that ends such a press is swallowed, so the button under the corner does not fire. */
function watchLongPress(stage: HTMLElement, open: () => void): void {
  let timer = 0;
  let fired = false;
  const cancel = () => { clearTimeout(timer); timer = 0; };
  stage.addEventListener('pointerdown', (e) => {
    const r = stage.getBoundingClientRect();
    fired = false;
    if (e.clientX < r.right - CORNER || e.clientY > r.top + CORNER) return;
    timer = window.setTimeout(() => { timer = 0; fired = true; open(); }, LONG_PRESS_MS);
  }, { capture: true, passive: true });
  stage.addEventListener('pointerup', cancel, { capture: true, passive: true });
  stage.addEventListener('pointercancel', cancel, { capture: true, passive: true });
  stage.addEventListener('click', (e) => {
    if (!fired) return;
    fired = false;
    e.stopPropagation();
    e.preventDefault();
  }, { capture: true });
}

interface FrameStats { stepMs: number; coreMs: number; viewMs: number; frameMs: number; objects: number; frames: number; }

export class DevConsole {
  private readonly root: HTMLElement;
  private readonly body: HTMLPreElement;
  private readonly tabButtons = new Map<Tab, HTMLButtonElement>();
  private readonly offline: HTMLInputElement;
  private readonly log: string[] = [];
  private readonly events: string[] = [];
  private tab: Tab = 'log';
  private open = false;
  private drawnAt = 0;
  private last: View | null = null;

  constructor(stage: HTMLElement, private readonly core: Core, private readonly stats: FrameStats,
              private readonly onOpen: (open: boolean) => void = () => {}) {
    window.addEventListener('keydown', (e) => {
      if (e.key === '`' && !e.repeat) this.setOpen(!this.open);
    });
    watchLongPress(stage, () => this.setOpen(!this.open));

    this.root = el('div', 'devconsole hidden', stage);
    this.root.dataset.devconsole = 'panel';
    const tabs = el('div', 'tabs', this.root);
    for (const tab of TABS) {
      const b = el('button', '', tabs);
      b.type = 'button';
      b.textContent = tab;
      b.dataset.tab = tab;
      b.addEventListener('click', () => { this.tab = tab; this.draw(); });
      this.tabButtons.set(tab, b);
    }
    const offlineLabel = el('label', '', tabs);
    this.offline = el('input', '', offlineLabel);
    this.offline.type = 'checkbox';
    this.offline.dataset.switch = 'offline';
    offlineLabel.append('offline');
    this.offline.addEventListener('change', () => this.core.forceOffline(this.offline.checked));
    const profileLabel = el('label', '', tabs);
    profileLabel.append('ads');
    const profile = el('select', '', profileLabel);
    profile.dataset.switch = 'adProfile';
    const current = new URLSearchParams(location.search).get('ads') ?? 'default';
    for (const name of __AD_PROFILES__) {
      const option = el('option', '', profile);
      option.value = option.textContent = name;
      option.selected = name === current;
    }
    profile.addEventListener('change', () => {
      const url = new URL(location.href);
      url.searchParams.set('ads', profile.value);
      location.assign(url.href);
    });
    // The consent client's own reset, then a new start, which asks again.
    const resetConsent = el('button', '', tabs);
    resetConsent.type = 'button';
    resetConsent.textContent = 'reset consent';
    resetConsent.dataset.action = 'reset-consent';
    resetConsent.addEventListener('click', () => {
      this.core.resetConsent();
      location.reload();
    });
    this.body = el('pre', '', this.root);
    if (new URLSearchParams(location.search).has('console')) this.setOpen(true);
  }

  /** Takes the frame's log lines and events; redraws now and then while open. */
  update(view: View): void {
    for (const line of view.log) this.log.push(`${line.severity[0].toUpperCase()} ${line.text}`);
    for (const line of view.services.events) this.events.push(line);
    if (this.log.length > KEEP) this.log.splice(0, this.log.length - KEEP);
    if (this.events.length > KEEP) this.events.splice(0, this.events.length - KEEP);
    this.last = view;
    if (!this.open) return;
    const now = performance.now();
    if (now - this.drawnAt >= REDRAW_MS) this.draw();
  }

  /** A line of the page's own, in the log beside the core's: the storage's answer, or a browser
   *  error the player is told of in plainer words ('W'). */
  note(text: string, severity: 'I' | 'W' = 'I'): void {
    this.log.push(`${severity} page ${text}`);
    if (severity === 'I') console.info(text);
  }

  private setOpen(open: boolean): void {
    this.open = open;
    this.onOpen(open);
    this.root.classList.toggle('hidden', !open);
    if (open) this.draw();
  }

  private draw(): void {
    this.drawnAt = performance.now();
    for (const [tab, b] of this.tabButtons) b.classList.toggle('on', tab === this.tab);
    const s = this.last?.services;
    if (s) this.offline.checked = s.forcedOffline;
    let text = '';
    switch (this.tab) {
      case 'log': text = this.log.slice(-200).join('\n'); break;
      case 'events': text = this.events.slice(-200).join('\n') || '(no events yet)'; break;
      case 'ads':
        text = !s ? '' : [
          `profile       ${s.adProfile ?? '-'}`,
          `started       ${s.adsStarted}`,
          `on screen     ${s.ad ? `${s.ad.format} ${s.ad.unit} @${s.ad.placement} by ${s.ad.network}, ${s.ad.secondsLeft.toFixed(1)} s left` : '-'}`,
          `banner        ${s.banner ? `${s.banner.network}${s.banner.top ? ' (top)' : ''}` : '-'}`,
          `loads         ${s.loads} (${s.loadFailures} failed)`,
          `shows         interstitial ${s.shows.interstitial}, rewarded ${s.shows.rewarded}, banner ${s.shows.banner}`,
          `clicks        ${s.clicks}`,
          `revenue       $${s.revenue.toFixed(4)}`,
          `consent       ${s.consentStatus ?? '-'}${s.consentForm ? ' (form shown)' : ''}`,
          `reachable     ${s.reachable}${s.forcedOffline ? ' (forced offline)' : ''}`,
        ].join('\n');
        break;
      case 'remote':
        text = !s ? '' : [`ready ${s.remoteReady}`, ...[...s.remote].map(([k, v]) => `${k.padEnd(18)} ${v ?? '(not delivered)'}`)].join('\n');
        break;
      case 'frame': {
        const st = this.stats;
        text = [
          `frames        ${st.frames}`,
          `frame         ${st.frameMs.toFixed(2)} ms`,
          `core share    ${st.stepMs.toFixed(3)} ms (${((st.stepMs / Math.max(1e-6, st.frameMs)) * 100).toFixed(1)} %)`,
          `  game frame  ${st.coreMs.toFixed(3)} ms`,
          `  view write  ${st.viewMs.toFixed(3)} ms`,
          `objects       ${st.objects}`,
        ].join('\n');
        break;
      }
    }
    if (this.body.textContent !== text) {
      this.body.textContent = text;
      if (this.tab === 'log' || this.tab === 'events') this.body.scrollTop = this.body.scrollHeight;
    }
  }
}
