// @vitest-environment node
//
// The page by keyboard alone, in headless Chromium at the narrowest window (960 px), a middle one
// and the opening width, over a skins grid far longer than its window of cards: the keys scroll
// the page from the start; a focused card keeps the focus while the keys scroll it far away, and
// Tab and Shift+Tab go on from it in list order; "Load more" pressed by keyboard hands the focus
// to the first card it added.

import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { openPage, useHarness, TYPICAL_CONNECTED } from './harness';
import { copyTitle, LONG_COLLECTION } from '../test/long-collection';

const harness = useHarness();

/** What has the focus: a card (with its place in the grid), the load-more button, or another element. */
interface Focus {
  kind: 'card' | 'more' | 'nav' | 'body' | 'other';
  text: string;
  inView: boolean;
  row?: number;
  column?: number;
  width?: number;
  cellWidth?: number;
}

function focus(page: Page): Promise<Focus> {
  return page.evaluate((): Focus => {
    const active = document.activeElement as HTMLElement | null;
    if (!active || active === document.body) return { kind: 'body', text: '', inView: false };
    const r = active.getBoundingClientRect();
    const inView = r.top >= 0 && r.bottom <= innerHeight;
    const card = active.closest('main .grid .card');
    if (card) {
      const grid = card.closest<HTMLElement>('.grid')!;
      const box = grid.getBoundingClientRect();
      const style = getComputedStyle(grid);
      const gap = parseFloat(style.columnGap);
      const cell = (box.width + gap) / style.gridTemplateColumns.split(' ').length;
      const tile = card.parentElement!.getBoundingClientRect();
      return {
        kind: 'card',
        text: card.querySelector('.title')!.textContent!,
        inView,
        row: (tile.top - box.top) / (tile.height + parseFloat(style.rowGap)),
        column: (tile.left - box.left) / cell,
        width: tile.width,
        cellWidth: cell - gap,
      };
    }
    const text = active.textContent?.trim() ?? '';
    if (active.closest('.more')) return { kind: 'more', text, inView };
    return { kind: active.closest('nav') ? 'nav' : 'other', text, inView };
  });
}

/** Presses `key` until the focus is where `done` wants it; at most 300 times. */
async function pressUntil(page: Page, key: string, done: (f: Focus) => boolean, what: string): Promise<Focus> {
  for (let i = 0; i < 300; i++) {
    await page.keyboard.press(key);
    const f = await focus(page);
    if (done(f)) return f;
  }
  throw new Error(`${key} never brought the focus to ${what}`);
}

const scrollTop = (page: Page) => page.evaluate(() => document.querySelector('.scroller')!.scrollTop);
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
const columns = (page: Page) =>
  page.evaluate(() => getComputedStyle(document.querySelector('main .grid')!).gridTemplateColumns.split(' ').length);
const left = (page: Page) =>
  page.evaluate(() =>
    Number(/\(([\d.]+) weitere\)/.exec(document.querySelector('.more button')?.textContent ?? '')?.[1]?.replace(/\./g, '') ?? NaN),
  );
const existingTitles = (page: Page) => page.locator('main .grid .title').allTextContents();

async function openAt(width: number) {
  const opened = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: LONG_COLLECTION });
  await opened.page.setViewportSize({ width, height: 820 });
  await expect.poll(() => opened.page.locator('.recent-grid .card').count()).toBe(8);
  return opened;
}

/** Opens the skins view from the navigation by keyboard; the focus stays on the navigation. */
async function skinsByKeyboard(page: Page): Promise<void> {
  await pressUntil(page, 'Tab', (f) => f.kind === 'nav' && f.text === 'Skins', 'the Skins group');
  await page.keyboard.press('Enter');
  await expect.poll(() => page.locator('main .section-title h2').textContent()).toBe('Skins');
  await expect.poll(() => page.locator('main .grid .card').count()).toBeGreaterThan(0);
}

describe.each([960, 1024, 1280])('by keyboard at %i px', (width) => {
  test('the keys scroll the page from the start, and a control the user chose keeps the focus', async () => {
    const { page, errors } = await openAt(width);
    expect((await focus(page)).kind).toBe('body');
    const seen = [await restingScrollTop(page)];
    for (const key of ['ArrowDown', 'PageDown', 'ArrowUp', 'Space']) {
      await page.keyboard.press(key);
      seen.push(await restingScrollTop(page));
    }
    expect(seen[0]).toBe(0);
    expect(seen[1]).toBeGreaterThan(seen[0]!);
    expect(seen[2]).toBeGreaterThan(seen[1]!);
    expect(seen[3]).toBeLessThan(seen[2]!);
    expect(seen[4]).toBeGreaterThan(seen[3]!);

    // A control chosen by Tab keeps the focus while the keys scroll the page.
    const chosen = await pressUntil(page, 'Tab', (f) => f.kind === 'nav', 'the navigation');
    const before = await restingScrollTop(page);
    await page.keyboard.press('PageDown');
    expect(await restingScrollTop(page)).toBeGreaterThan(before);
    expect(await focus(page)).toEqual({ ...chosen, inView: expect.any(Boolean) });
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('a focused card keeps the focus when the keys scroll it far away, and Tab goes on from it', async () => {
    const { page, errors } = await openAt(width);
    await skinsByKeyboard(page);
    expect(await pressUntil(page, 'Tab', (f) => f.kind === 'card', 'a card')).toMatchObject({ text: copyTitle(0) });
    // The second card of the second row: its column tells whether a card kept out of the grid's
    // flow stands at its own place.
    const c = await columns(page);
    for (let i = 0; i <= c; i++) await page.keyboard.press('Tab');
    expect(await focus(page)).toMatchObject({ kind: 'card', text: copyTitle(c + 1) });

    const top = await scrollTop(page);
    for (let i = 0; i < 6; i++) await page.keyboard.press('PageDown');
    await expect.poll(() => scrollTop(page)).toBeGreaterThan(top + 3000);
    // The grid's window has moved away: a card beside the focused one is gone.
    await expect.poll(async () => (await existingTitles(page)).includes(copyTitle(c + 3))).toBe(false);
    expect((await existingTitles(page)).some((t) => Number(t.slice(5)) > 3 * c)).toBe(true);

    const kept = await focus(page);
    expect(kept).toMatchObject({ kind: 'card', text: copyTitle(c + 1), inView: false });
    expect(kept.row).toBeCloseTo(1, 2);
    expect(kept.column).toBeCloseTo(1, 2);
    expect(kept.width).toBeCloseTo(kept.cellWidth!, 1);

    // Tab goes on to the next card and brings it into view, as through a grid of every card.
    await page.keyboard.press('Tab');
    await expect.poll(() => focus(page)).toMatchObject({ kind: 'card', text: copyTitle(c + 2), inView: true });
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await expect.poll(() => focus(page)).toMatchObject({ kind: 'card', text: copyTitle(c), inView: true });
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('"Load more" pressed by keyboard hands the focus to the first new card', async () => {
    const { page, errors } = await openAt(width);
    await skinsByKeyboard(page);
    const total = (await left(page)) + 96;
    // Backwards from the navigation, past the start of the page, to the last control: the button.
    await pressUntil(page, 'Shift+Tab', (f) => f.kind === 'more', 'the load-more button');
    // Focused, it scrolled into view and so into reach: one page more.
    await expect.poll(() => left(page)).toBe(total - 192);
    expect((await focus(page)).kind).toBe('more');

    await page.keyboard.press('Enter');
    await expect.poll(() => left(page)).toBe(total - 192 - 384);
    await expect.poll(() => focus(page)).toMatchObject({ kind: 'card', text: copyTitle(192), inView: true });
    // And Tab goes on through the new cards.
    await page.keyboard.press('Tab');
    await expect.poll(() => focus(page)).toMatchObject({ kind: 'card', text: copyTitle(193), inView: true });
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);
});

test('the card whose dialog is open stays while a narrower window moves the cards away, and gets the focus back on closing', async () => {
  const { page, errors } = await openAt(1280);
  await skinsByKeyboard(page);
  await pressUntil(page, 'Tab', (f) => f.kind === 'card', 'a card');
  // Far enough down the list that three columns instead of five put it thousands of pixels lower.
  await pressUntil(page, 'Tab', (f) => f.text === copyTitle(60), 'the 61st card');
  await page.keyboard.press('Enter');
  await expect.poll(() => page.locator('dialog.detail h2').textContent()).toBe(copyTitle(60));

  // The very element: a card made again for the same tile would not get the focus back.
  await page.evaluate(() => {
    const opener = [...document.querySelectorAll<HTMLElement>('main .grid .card')].find(
      (c) => c.querySelector('.title')!.textContent === 'Copy 060',
    );
    (window as unknown as { opener: HTMLElement }).opener = opener!;
  });

  await page.setViewportSize({ width: 960, height: 820 });
  await expect.poll(() => columns(page)).toBeLessThan(5);
  // The cards are made for the new columns, around the view, where three or four columns put
  // the cards of five; until no more are made.
  const settled = () =>
    page.evaluate(async () => {
      const titles = () => [...document.querySelectorAll('main .grid .title')].map((t) => t.textContent).join();
      const before = titles();
      for (let i = 0; i < 5; i++) await new Promise((r) => requestAnimationFrame(r));
      return titles() === before;
    });
  await expect.poll(settled).toBe(true);
  expect(await page.evaluate(() => (window as unknown as { opener: HTMLElement }).opener.isConnected)).toBe(true);

  await page.keyboard.press('Escape');
  await expect.poll(() => page.locator('dialog.detail[open]').count()).toBe(0);
  expect(await page.evaluate(() => document.activeElement === (window as unknown as { opener: HTMLElement }).opener)).toBe(true);
  expect(await focus(page)).toMatchObject({ kind: 'card', text: copyTitle(60) });
  expect(errors).toEqual([]);
  await page.context().close();
}, 240_000);
