import { el, setShown, setText, syncButton, widgetButton, type Click, type Panel } from './dom';
import { playIcon } from './icons';
import { Modal } from './modal';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The shop's skins: buy-or-equip button, its label, its rewarded unlock, the name shown. */
const SKINS: [button: string, text: string, rewarded: string, name: string, look: string][] = [
  [Widget.ButtonWatermelon, Widget.TextWatermelon, Widget.RWWatermelonButton, 'Watermelon', 'watermelon'],
  [Widget.ButtonTiger, Widget.TextTiger, Widget.RWTigerButton, 'Tiger', 'tiger'],
  [Widget.ButtonSmiley, Widget.TextSmiley, Widget.RWSmileyButton, 'Smiley', 'smiley'],
  [Widget.ButtonWhell, Widget.TextWhell, Widget.RWWhellButton, 'Wheel', 'wheel'],
];

/** Each skin's ball, drawn as SVG. */
const BALLS: Record<string, string> = {
  watermelon: '<circle cx="24" cy="24" r="21" fill="#2e7d32"/><path d="M9 10c5 8 5 20 0 28M17 5c4 10 4 28 0 38M31 5c-4 10-4 28 0 38M39 10c-5 8-5 20 0 28" stroke="#9ccc65" stroke-width="3.2" fill="none"/>',
  tiger: '<circle cx="24" cy="24" r="21" fill="#fb8c00"/><path d="M6 16l10 4-9 3M42 16l-10 4 9 3M8 32l10-2-7 6M40 32l-10-2 7 6M20 4l4 9 4-9M20 44l4-8 4 8" fill="#212121"/>',
  smiley: '<circle cx="24" cy="24" r="21" fill="#fdd835"/><circle cx="17" cy="19" r="3" fill="#3e2723"/><circle cx="31" cy="19" r="3" fill="#3e2723"/><path d="M14 28c3 7 17 7 20 0" stroke="#3e2723" stroke-width="3" fill="none" stroke-linecap="round"/>',
  wheel: '<circle cx="24" cy="24" r="21" fill="#263238"/><circle cx="24" cy="24" r="12" fill="#b0bec5"/><circle cx="24" cy="24" r="4" fill="#546e7a"/><path d="M24 12v24M12 24h24M15.5 15.5l17 17M32.5 15.5l-17 17" stroke="#546e7a" stroke-width="2"/>',
};

function ball(look: string): string {
  return `<svg viewBox="0 0 48 48" width="56" height="56" aria-hidden="true"><g>${BALLS[look]}</g><ellipse cx="17" cy="14" rx="6" ry="3.5" fill="#fff" opacity=".35"/></svg>`;
}

export function createShopPanel(layer: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.Shop, Widget.ShopTitle, Widget.ShopExitButton, Widget.ShopExitLabel);
  const modal = new Modal(layer, Widget.Shop, 'shop', click, Widget.ShopExitButton);
  const grid = el('div', 'skins', modal.body);
  const rows = SKINS.map(([button, text, rewarded, name, look]) => {
    store.claim(button, text, rewarded);
    const card = el('div', 'skin', grid);
    card.dataset.skin = look;
    const buy = widgetButton(button, 'skinbuy', card, click);
    el('span', 'picture', buy).innerHTML = ball(look);
    el('span', 'name', buy).textContent = name;
    const label = el('span', 'state', buy);
    label.dataset.widget = text;
    const rw = widgetButton(rewarded, 'rwbutton small', card, click);
    rw.innerHTML = playIcon;
    el('span', 'caption', rw).textContent = 'Free';
    return { card, buy, button, text, rewarded, label, rw };
  });
  return {
    update(s) {
      const open = s.shown(Widget.Shop);
      modal.sync(s, open, s.label(Widget.ShopTitle) ?? 'Shop');
      if (!open) return;
      for (const r of rows) {
        syncButton(r.buy, s, r.button, r.label, r.text);
        const state = s.label(r.text) ?? '';
        r.card.classList.toggle('equipped', state === 'Equipped');
        r.card.classList.toggle('owned', state === 'Owned');
        setText(r.label, state);
        syncButton(r.rw, s, r.rewarded);
        setShown(r.rw, s.shown(r.rewarded));
      }
    },
  };
}
