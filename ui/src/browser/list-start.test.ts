// @vitest-environment node
//
// Where the view stands when what it shows changes, in headless Chromium at the narrowest window
// (960 px), a middle one and the opening width, over a skins grid far longer than the window,
// scrolled deep by keyboard: a new list from the view's own controls starts at its top, with
// those controls in view; the same list again (the names arriving) leaves the view where it was;
// the offline panel in the view's place starts at the top of the page, with the masthead's
// buttons in view.

import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { openPage, useHarness, TYPICAL_CONNECTED, type Scenario } from './harness';
import { copyTitle, LONG_COLLECTION } from '../test/long-collection';

const harness = useHarness();

/** The page's scroll offset once a scroll by key (smooth, over frames) has come to rest. */
const restingScrollTop = (page: Page) =>
  page.evaluate(async () => {
    const scroller = document.querySelector('.scroller')!;
    let last = scroller.scrollTop;
    for (let still = 0, i = 0; still < 5 && i < 1000; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      still = scroller.scrollTop === last ? still + 1 : 0;
      last = scroller.scrollTop;
    }
    return last;
  });

/** Whether the element `css` lies wholly within the window. */
const inView = (page: Page, css: string) =>
  page.evaluate((selector) => {
    const r = document.querySelector(selector)!.getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight;
  }, css);

const focusedLabel = (page: Page) =>
  page.evaluate(() => {
    const a = document.activeElement as HTMLElement | null;
    return a?.getAttribute('type') === 'search' ? 'search' : (a?.textContent?.trim() ?? '');
  });

async function pressUntil(page: Page, key: string, label: string): Promise<void> {
  for (let i = 0; i < 300; i++) {
    await page.keyboard.press(key);
    if ((await focusedLabel(page)) === label) return;
  }
  throw new Error(`${key} never brought the focus to ${label}`);
}

/** Opens the skins view at `width` by keyboard and leaves the focus on `label` ("search" for the search field). */
async function skinsAt(width: number, focusOn: string, answers?: Scenario['answers']) {
  const opened = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: LONG_COLLECTION, answers });
  const { page } = opened;
  await page.setViewportSize({ width, height: 820 });
  await expect.poll(() => page.locator('.recent-grid .card').count()).toBe(8);
  await pressUntil(page, 'Tab', 'Skins');
  await page.keyboard.press('Enter');
  await expect.poll(() => page.locator('main .grid .card .title').first().textContent()).toBe(copyTitle(0));
  if (focusOn !== 'Skins') await pressUntil(page, 'Tab', focusOn);
  return opened;
}

/** Scrolls deep into the grid by keyboard, from wherever the focus is. */
async function deep(page: Page): Promise<number> {
  for (let i = 0; i < 6; i++) await page.keyboard.press('PageDown');
  const top = await restingScrollTop(page);
  expect(top).toBeGreaterThan(3000);
  expect(await inView(page, 'main .toolbar')).toBe(false);
  return top;
}

describe.each([960, 1024, 1280])('at %i px', (width) => {
  test('searching while scrolled deep starts the new list at its top, the controls in view', async () => {
    const { page, errors } = await skinsAt(width, 'search');
    await deep(page);
    await page.keyboard.type('Copy 1');
    await expect.poll(() => page.locator('main .grid .card .title').first().textContent()).toBe(copyTitle(100));
    await restingScrollTop(page);
    expect(await inView(page, 'main .toolbar')).toBe(true);
    expect(await inView(page, 'main input[type="search"]')).toBe(true);
    expect(await focusedLabel(page)).toBe('search');
    expect(await page.locator('main input[type="search"]').inputValue()).toBe('Copy 1');
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('the same list again, with the names that came late, leaves the view where it was', async () => {
    const { page, errors, test: bridge } = await skinsAt(width, 'Skins', { localized_names: { hold: true } });
    const top = await deep(page);
    const skins = Object.fromEntries(Array.from({ length: 900 }, (_, i) => [String(980000 + i), `Kopie ${i}`]));
    await expect.poll(() => bridge.heldCount('localized_names')).toBeGreaterThan(0);
    while ((await bridge.heldCount('localized_names')) > 0)
      await bridge.settle('localized_names', { value: { locale: 'de_DE', skins, icons: {}, champions: {}, cosmetics: {} } });
    await expect.poll(() => page.locator('main .grid .card .title', { hasText: /^Kopie \d+$/ }).count()).toBeGreaterThan(0);
    expect(await restingScrollTop(page)).toBe(top);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('the offline panel in place of a view scrolled deep starts at the top, the masthead buttons in view', async () => {
    const { page, errors, test: bridge } = await skinsAt(width, 'Skins');
    await deep(page);
    await bridge.emit('status-changed', { state: 'notRunning', retryInMs: 4000 });
    await expect.poll(() => page.locator('main .offline').count()).toBe(1);
    expect(await restingScrollTop(page)).toBe(0);
    for (const button of ['header .btn', 'header .tool']) expect(await inView(page, button)).toBe(true);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);
});
