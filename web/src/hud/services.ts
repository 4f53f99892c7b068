// The stand-in services' screens, drawn from what the core reports: the consent dialog, the
// full-screen ad with its countdown, close button and click-through, and the banner bar.
import type { Core } from '../core/Core';
import type { ServicesView } from '../core/View';
import { el, setShown, setText } from './dom';

export class ServiceScreens {
  private readonly consent: HTMLElement;
  private readonly ad: HTMLElement;
  private readonly adKind: HTMLElement;
  private readonly adNetwork: HTMLElement;
  private readonly adCountdown: HTMLElement;
  private readonly banner: HTMLElement;
  private readonly bannerText: HTMLElement;

  constructor(private readonly hud: HTMLElement, core: Core) {
    this.consent = el('div', 'service consent hidden', hud);
    this.consent.dataset.service = 'consent';
    const card = el('div', 'card', this.consent);
    el('h2', '', card).textContent = 'Your privacy';
    el('p', '', card).textContent =
      'We and our partners use your data to show you personalised ads and to measure how the game is played. You can change your mind at any time.';
    const buttons = el('div', 'buttons', card);
    const decline = el('button', 'hud-button decline', buttons);
    decline.type = 'button';
    decline.dataset.consent = 'decline';
    decline.textContent = 'Decline';
    const accept = el('button', 'hud-button accept', buttons);
    accept.type = 'button';
    accept.dataset.consent = 'accept';
    accept.textContent = 'Accept';
    accept.addEventListener('click', () => core.answerConsent(true));
    decline.addEventListener('click', () => core.answerConsent(false));

    this.ad = el('div', 'service ad hidden', hud);
    this.ad.dataset.service = 'ad';
    const top = el('div', 'top', this.ad);
    this.adKind = el('span', 'kind', top);
    this.adCountdown = el('span', 'countdown', top);
    const close = el('button', 'close', top);
    close.type = 'button';
    close.dataset.ad = 'close';
    close.textContent = '✕';
    close.addEventListener('click', (e) => { e.stopPropagation(); core.closeAd(); });
    const creative = el('button', 'creative', this.ad);
    creative.type = 'button';
    creative.dataset.ad = 'click';
    this.adNetwork = el('span', 'network', creative);
    el('span', 'cta', creative).textContent = 'Learn more ›';
    creative.addEventListener('click', (e) => { e.stopPropagation(); core.clickAd(); });

    this.banner = el('div', 'service banner hidden', hud);
    this.banner.dataset.service = 'banner';
    this.bannerText = el('span', '', this.banner);
  }

  update(s: ServicesView): void {
    setShown(this.consent, s.consentForm);
    const ad = s.ad;
    setShown(this.ad, !!ad);
    if (ad) {
      this.ad.dataset.format = ad.format;
      setText(this.adKind, ad.format === 'rewarded' ? 'Rewarded ad' : 'Ad');
      const left = Math.max(0, Math.ceil(ad.secondsLeft));
      setText(this.adCountdown, ad.format === 'rewarded' ? `Reward in ${left} s` : `${left} s`);
      setText(this.adNetwork, `${ad.network || 'ad'} · ${ad.placement || 'default'}`);
    }
    setShown(this.banner, !!s.banner);
    this.banner.classList.toggle('top', !!s.banner?.top);
    // The HUD reserves the banner's height at the bottom; a top banner takes it at the top.
    this.hud.classList.toggle('banner-top', !!s.banner?.top);
    if (s.banner) setText(this.bannerText, `Ad · ${s.banner.network}`);
  }
}
