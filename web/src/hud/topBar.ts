import { el, syncButton, widgetButton, type Click, type Panel } from './dom';
import { gearIcon, shopIcon } from './icons';
import type { WidgetStore } from './WidgetStore';
import { Widget } from '../core/View';

/** The top bar's two corner buttons: settings on the left, the shop on the right. */
export function createTopBarButtons(bar: HTMLElement, store: WidgetStore, click: Click): Panel {
  store.claim(Widget.SettingsButton, Widget.ShopButton);
  const settings = widgetButton(Widget.SettingsButton, 'round settingsbutton', bar, click);
  settings.innerHTML = gearIcon;
  settings.setAttribute('aria-label', 'Settings');
  // Money sits between the two; its panel is added after this one.
  const shop = widgetButton(Widget.ShopButton, 'shopbutton', bar, click);
  shop.innerHTML = shopIcon;
  el('span', 'caption', shop).textContent = 'Shop';
  return {
    update(s) {
      syncButton(settings, s, Widget.SettingsButton);
      syncButton(shop, s, Widget.ShopButton);
    },
  };
}
