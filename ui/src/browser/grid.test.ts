// @vitest-environment node
//
// The skins grid of the built page in headless Chromium, with a long list: only the cards near
// the viewport exist, the grid keeps the height of every shown card, scrolling brings the others
// in list order, loading more still follows the row and the button, and a new order keeps the
// cards of the tiles that stay.

import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { openPage, shownCards, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';
import { CARD_MARGIN, CARD_SLACK, CARDS_PER_STEP } from '../components/TileGrid.svelte';

const harness = useHarness();

// The typical account and 900 owned copies of its skins, named so that their order is plain.
const plainSkins = typical.skins.filter((s) => !s.isChroma && !s.extra);
const COLLECTION = {
  ...typical,
  skins: [
    ...typical.skins,
    ...Array.from({ length: 900 }, (_, i) => ({
      ...plainSkins[i % plainSkins.length]!,
      skinId: 980000 + i,
      owned: true,
      name: `Aaa Copy ${String(i).padStart(3, '0')}`,
      loadScreenUrl: `https://raw.communitydragon.org/copies/${i}.jpg`,
    })),
  ],
};

const left = (text: string | null) => Number(/\(([\d.]+) weitere\)/.exec(text ?? '')?.[1]?.replace(/\./g, '') ?? NaN);

/** The cards that exist, with their place in the grid (row and column) and their titles. */
function existing(page: Page) {
  return page.evaluate(() => {
    const grid = document.querySelector<HTMLElement>('main .grid')!;
    const box = grid.getBoundingClientRect();
    const style = getComputedStyle(grid);
    const columns = style.gridTemplateColumns.split(' ').length;
    const gap = parseFloat(style.rowGap);
    const cards = [...grid.children].map((tile) => {
      const r = tile.getBoundingClientRect();
      return {
        top: r.top,
        bottom: r.bottom,
        left: r.left,
        width: r.width,
        height: r.height,
        title: tile.querySelector('.title')!.textContent!,
      };
    });
    const pitch = (cards[0]?.height ?? 0) + gap;
    return {
      columns,
      height: box.height,
      top: box.top,
      viewport: innerHeight,
      cards: cards.map((c) => ({
        ...c,
        row: Math.round((c.top - box.top) / pitch),
        column: Math.round((c.left - box.left) / (c.width + parseFloat(style.columnGap))),
      })),
      more: document.querySelector('.more button')?.textContent ?? null,
    };
  });
}

const frames = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
const scrollBy = (page: Page, px: number) =>
  page.evaluate((d) => {
    document.querySelector('.scroller')!.scrollTop += d;
  }, px);

async function skinsByName(page: Page): Promise<void> {
  await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Skins', exact: true }).click();
  await expect.poll(() => page.locator('main h2').textContent()).toBe('Skins');
  await page.getByRole('radio', { name: 'Alle', exact: true }).check();
  await page.getByRole('combobox', { name: 'Sortierung' }).selectOption('name');
  await expect.poll(() => page.locator('main .card .title').first().textContent()).toBe('Aaa Copy 000');
  await expect.poll(() => shownCards(page)).toBe(96);
}

describe('a long grid', () => {
  test('holds only the cards near the viewport, at the height of all shown, and scrolling brings the rest in order', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await skinsByName(page);
    const start = await existing(page);
    const total = left(start.more) + 96;
    expect(total).toBeGreaterThan(900);

    // A few rows of cards exist, from the first one on, and they fill the viewport.
    expect(start.cards.length).toBeGreaterThan(0);
    expect(start.cards.length).toBeLessThan(96);
    expect(start.cards[0]!.title).toBe('Aaa Copy 000');
    expect(start.cards.at(-1)!.bottom).toBeGreaterThanOrEqual(start.viewport);
    // The grid is as high as its 96 shown cards in equal rows.
    const rows = Math.ceil(96 / start.columns);
    const card = start.cards[0]!.height;
    expect(start.height).toBeCloseTo(rows * card + (rows - 1) * 22, 0);

    // Scrolling through the grid, short of the load-more row, meets every shown card once, in
    // list order, and the cards cover the viewport after every step.
    const seen = new Map<number, string>();
    // The cards in reach follow a scroll within a frame or two; a busy machine may take more.
    const covered = async () => {
      const now = await existing(page);
      const gridBottom = now.top + now.height;
      return now.cards[0]!.top <= Math.max(now.top, 0) + 1 && now.cards.at(-1)!.bottom >= Math.min(gridBottom, now.viewport) - 1;
    };
    for (;;) {
      await expect.poll(covered).toBe(true);
      const now = await existing(page);
      for (const c of now.cards) {
        const index = c.row * now.columns + c.column;
        expect(seen.get(index) ?? c.title).toBe(c.title);
        seen.set(index, c.title);
      }
      const gridBottom = now.top + now.height;
      if (gridBottom <= now.viewport + 1) break;
      await scrollBy(page, Math.min(300, gridBottom - now.viewport));
    }
    const titles = [...seen.keys()].sort((a, b) => a - b).map((i) => seen.get(i)!);
    expect(titles).toHaveLength(96);
    expect([...seen.keys()].sort((a, b) => a - b)).toEqual(titles.map((_, i) => i));
    expect(titles.slice(0, 3)).toEqual(['Aaa Copy 000', 'Aaa Copy 001', 'Aaa Copy 002']);
    expect(titles).toEqual([...titles].sort(new Intl.Collator('de').compare));
    // The row was never reached: still 96 shown.
    expect(left((await existing(page)).more)).toBe(total - 96);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('a grid that appears makes the cards in view in its first frame and those within the margin after it', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await expect.poll(() => page.locator('main .recent-grid').count()).toBe(1);
    const reach = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const lastBottom = () => [...document.querySelectorAll('main .grid > *')].at(-1)?.getBoundingClientRect().bottom ?? 0;
      const scroller = document.querySelector('.scroller')!;
      [...document.querySelectorAll<HTMLButtonElement>('nav.groups button')].find((b) => b.textContent?.trim() === 'Skins')!.click();
      // The page renders the view in microtasks after the click: no frame comes in between.
      for (let i = 0; i < 100 && !document.querySelector('main .grid > * .title'); i++) await Promise.resolve();
      // The grid in view: the first frame shows its cards.
      scroller.scrollTop = document.querySelector('main .grid')!.getBoundingClientRect().top + scroller.scrollTop - 100;
      await frame();
      const pitch = document.querySelector('main .grid > *')!.getBoundingClientRect().height + 22;
      const first = lastBottom();
      for (let i = 0; i < 4; i++) await frame();
      return { first, later: lastBottom(), pitch, viewport: innerHeight };
    });
    expect(reach.first).toBeGreaterThanOrEqual(reach.viewport);
    expect(reach.first).toBeLessThanOrEqual(reach.viewport + 2 * reach.pitch);
    expect(reach.later).toBeGreaterThan(reach.viewport + CARD_MARGIN - reach.pitch);
    expect(errors).toEqual([]);
  });

  test('a scroll within reach makes no card in its own frame, the cards follow a few per frame, and a jump is covered in its frame and followed after', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await skinsByName(page);
    // The cards reach the margin and no more are being made (a row below may stand half made).
    const settled = () =>
      page.evaluate(async (margin) => {
        const count = () => document.querySelectorAll('main .grid > *').length;
        const before = count();
        for (let i = 0; i < 3; i++) await new Promise((r) => requestAnimationFrame(r));
        const cards = [...document.querySelectorAll('main .grid > *')];
        const pitch = cards[0]!.getBoundingClientRect().height + 22;
        return cards.length === before && cards.at(-1)!.getBoundingClientRect().bottom > innerHeight + margin - pitch;
      }, CARD_MARGIN);
    await expect.poll(settled).toBe(true);

    const seen = await page.evaluate(
      async ({ margin, slack }) => {
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        const grid = document.querySelector('main .grid')!;
        const scroller = document.querySelector('.scroller')!;
        const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').length;
        const pitch = grid.firstElementChild!.getBoundingClientRect().height + 22;
        let made = 0;
        const watch = new MutationObserver((records) => {
          for (const r of records) made += [...r.addedNodes].filter((n) => n instanceof Element).length;
        });
        watch.observe(grid, { childList: true });
        // Short of the slack: the viewport still has cards below it.
        scroller.scrollTop += margin - slack - pitch;
        await frame();
        const inOwnFrame = made;
        // Every card that exists stands where its place in the list puts it, and the grid keeps its
        // height, also while a row below is being made.
        const height = grid.getBoundingClientRect().height;
        let misplaced = 0;
        const check = () => {
          const box = grid.getBoundingClientRect();
          if (Math.abs(box.height - height) > 0.5) misplaced++;
          for (const tile of grid.children) {
            const index = Number(/Aaa Copy (\d+)/.exec(tile.querySelector('.title')!.textContent!)![1]);
            const r = tile.getBoundingClientRect();
            const row = Math.round((r.top - box.top) / pitch);
            const column = Math.round(((r.left - box.left) * columns) / box.width);
            if (row !== Math.floor(index / columns) || column !== index % columns) misplaced++;
          }
        };
        const perFrame: number[] = [];
        for (let i = 0; i < 40; i++) {
          made = 0;
          await frame();
          perFrame.push(made);
          check();
        }
        const lastBottom = () => [...grid.children].at(-1)!.getBoundingClientRect().bottom;
        const last = lastBottom();
        // Far beyond every card that exists, short of the last shown.
        scroller.scrollTop += 3 * margin;
        await frame();
        const jump = [...grid.children].map((c) => c.getBoundingClientRect());
        for (let i = 0; i < 200 && lastBottom() <= innerHeight + margin - pitch; i++) await frame();
        const afterJump = lastBottom();
        watch.disconnect();
        return {
          columns,
          pitch,
          inOwnFrame,
          perFrame,
          misplaced,
          last,
          viewport: innerHeight,
          jump: { top: Math.min(...jump.map((r) => r.top)), bottom: Math.max(...jump.map((r) => r.bottom)) },
          afterJump,
        };
      },
      { margin: CARD_MARGIN, slack: CARD_SLACK },
    );
    expect(seen.inOwnFrame).toBe(0);
    expect(Math.max(...seen.perFrame)).toBeLessThanOrEqual(CARDS_PER_STEP);
    expect(seen.perFrame.reduce((a, b) => a + b, 0)).toBeGreaterThanOrEqual(seen.columns);
    expect(seen.misplaced).toBe(0);
    // Followed to the margin below.
    expect(seen.last).toBeGreaterThan(seen.viewport + CARD_MARGIN - seen.pitch);
    // The jump's frame makes the cards its slack needs; the rest of the margin follows.
    expect(seen.jump.top).toBeLessThanOrEqual(0);
    expect(seen.jump.bottom).toBeGreaterThanOrEqual(seen.viewport);
    expect(seen.jump.bottom).toBeLessThanOrEqual(seen.viewport + CARD_SLACK + seen.pitch);
    expect(seen.afterJump).toBeGreaterThan(seen.viewport + CARD_MARGIN - seen.pitch);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('loads more when the row comes into view and on a click, and shows the new cards there', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await skinsByName(page);
    const total = left((await existing(page)).more) + 96;

    // One scroll that brings the row into view; the new cards then push it out of reach again.
    await page.evaluate(() => {
      const row = document.querySelector('.more')!;
      document.querySelector('.scroller')!.scrollTop += row.getBoundingClientRect().bottom - innerHeight;
    });
    await expect.poll(async () => left((await existing(page)).more)).toBe(total - 192);
    // Clicked where it stands, far below the viewport: a click that scrolled the row into view first
    // would also let it come into reach and load a page of its own, sooner or later than the click.
    await page.locator('.more button').dispatchEvent('click');
    await expect.poll(async () => left((await existing(page)).more)).toBe(total - 192 - 384);

    // At the end of the grid the last shown cards exist, and only the cards near them.
    await page.evaluate(() => {
      const grid = document.querySelector('main .grid')!;
      const scroller = document.querySelector('.scroller')!;
      scroller.scrollTop += grid.getBoundingClientRect().bottom - innerHeight;
    });
    await frames(page);
    const end = await existing(page);
    const last = end.cards.at(-1)!;
    expect(last.row * end.columns + last.column).toBe(192 + 384 - 1);
    expect(end.cards.length).toBeLessThan(96);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('a new order keeps the card elements of the tiles that stay', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await skinsByName(page);
    await page.getByRole('searchbox').fill('Copy 00');
    await expect.poll(() => page.locator('main .card').count()).toBe(10);
    await page.evaluate(() => {
      for (const card of document.querySelectorAll<HTMLElement>('main .card'))
        (card as unknown as { mark: string }).mark = card.textContent!;
    });
    const before = await page.locator('main .card .title').allTextContents();
    await page.getByRole('combobox', { name: 'Sortierung' }).selectOption('priceDesc');
    await expect.poll(() => page.locator('main .card .title').allTextContents()).not.toEqual(before);
    const kept = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('main .card')].map(
        (card) => (card as unknown as { mark?: string }).mark === card.textContent,
      ),
    );
    expect(kept).toEqual(Array(10).fill(true));
    expect((await page.locator('main .card .title').allTextContents()).sort()).toEqual([...before].sort());
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('a card whose image failed is not asked for it again when it comes back into reach', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    const asked: string[] = [];
    page.on('request', (r) => {
      if (r.resourceType() === 'image') asked.push(r.url());
    });
    await skinsByName(page);
    const first = page.locator('main .card').first();
    await expect.poll(() => first.locator('.placeholder').count()).toBe(1);
    const url = asked[0]!;
    expect(asked.filter((u) => u === url)).toHaveLength(1);

    // Far enough down that the first card no longer exists, and back.
    await scrollBy(page, 4000);
    await frames(page);
    expect((await existing(page)).cards.some((c) => c.title === 'Aaa Copy 000')).toBe(false);
    await scrollBy(page, -4000);
    await frames(page);
    expect(await first.locator('.title').textContent()).toBe('Aaa Copy 000');
    expect(await first.locator('.placeholder').count()).toBe(1);
    expect(await first.locator('img').count()).toBe(0);
    await frames(page);
    expect(asked.filter((u) => u === url)).toHaveLength(1);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('keyboard focus paints the edge of an owned and of an unowned card in the focus colour', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION });
    await skinsByName(page);
    const edge = () =>
      page.evaluate(async () => {
        const card = document.querySelector<HTMLElement>('main .card')!;
        card.focus({ focusVisible: true } as FocusOptions);
        await new Promise((r) => requestAnimationFrame(r));
        const s = getComputedStyle(card);
        return {
          unowned: card.classList.contains('unowned'),
          visible: card.matches(':focus-visible'),
          image: s.borderImageSource,
          background: s.backgroundColor,
        };
      });
    await page.keyboard.press('Tab');
    for (const [radio, unowned] of [
      ['Besessen', false],
      ['Fehlend', true],
    ] as const) {
      await page.getByRole('radio', { name: radio, exact: true }).click();
      await expect.poll(edge).toEqual({ unowned, visible: true, image: 'none', background: 'rgb(113, 244, 228)' });
    }
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);
});
