import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, test } from 'vitest';
import { appStore } from '../lib/app.svelte';
import { languageStore } from '../lib/language.svelte';
import { cosmetic, skin } from '../test/fixtures';
import { FakeIntersectionObserver, intersect } from '../test/dom-shims';
import { cosmeticTile, skinTile, type Tile } from '../lib/tiles';
import TileGrid, { rowWindow } from './TileGrid.svelte';

afterEach(() => {
  cleanup();
  appStore.detail = null;
  languageStore.lang = 'de';
});

const tiles = (n: number, from = 0): Tile[] =>
  Array.from({ length: n }, (_, i) => skinTile(skin({ skinId: from + i, name: `Skin ${from + i}` })));
const cards = (c: HTMLElement) => c.querySelectorAll('button.card');
const moreButton = (c: HTMLElement) => c.querySelector('.more button');

describe('paging', () => {
  test.each([
    { n: 96, shown: 96, more: null },
    { n: 97, shown: 96, more: 'Mehr laden (1 weitere)' },
    { n: 1000, shown: 96, more: 'Mehr laden (904 weitere)' },
  ])('$n tiles show $shown at first', ({ n, shown, more }) => {
    const { container } = render(TileGrid, { items: tiles(n) });
    expect(cards(container)).toHaveLength(shown);
    expect(moreButton(container)?.textContent ?? null).toBe(more);
  });

  test('each report of the row coming near adds 96, the first included; a click adds 384', async () => {
    const { container } = render(TileGrid, { items: tiles(1000) });
    const [observer] = FakeIntersectionObserver.live;
    expect(observer?.rootMargin).toBe('800px');
    expect(observer?.root).toBeNull();

    intersect();
    await Promise.resolve();
    expect(cards(container)).toHaveLength(192);
    intersect(false);
    intersect();
    await Promise.resolve();
    expect(cards(container)).toHaveLength(288);

    await fireEvent.click(moreButton(container)!);
    expect(cards(container)).toHaveLength(672);
    expect(moreButton(container)).toHaveTextContent('Mehr laden (328 weitere)');
    await fireEvent.click(moreButton(container)!);
    expect(cards(container)).toHaveLength(1000);
    // The row and its observer are gone with the last card.
    expect(moreButton(container)).toBeNull();
    expect(FakeIntersectionObserver.live.size).toBe(0);
  });

  test('one click from 96 shows 480; a new list starts again at 96 and keeps the cards of tiles that stay', async () => {
    const items = tiles(1000);
    const { container, rerender } = render(TileGrid, { items });
    await fireEvent.click(moreButton(container)!);
    expect(cards(container)).toHaveLength(480);
    const first = cards(container)[0];

    await rerender({ items: items.filter((t) => t.key !== 's1') });
    expect(cards(container)).toHaveLength(96);
    expect(cards(container)[0]).toBe(first);
    expect(moreButton(container)).toHaveTextContent('Mehr laden (903 weitere)');
  });

  test('the load-more count is grouped in the UI locale', () => {
    languageStore.lang = 'en';
    const { container } = render(TileGrid, { items: tiles(1200) });
    expect(moreButton(container)).toHaveTextContent('Load more (1,104 left)');
  });
});

describe('rows in reach', () => {
  // Rows 100px apart, a viewport 800px high, 800px of margin above and below it.
  test.each([
    { what: 'the grid at the top of the viewport', top: 0, first: 0, end: 17 },
    { what: 'scrolled 2,000px into the grid', top: -2000, first: 12, end: 37 },
    { what: 'scrolled to a row edge', top: -1600, first: 8, end: 33 },
    { what: 'the grid starting halfway down', top: 400, first: 0, end: 13 },
    { what: 'the grid far below the viewport', top: 5000, first: 0, end: 0 },
  ])('$what: rows $first to $end', ({ top, first, end }) => {
    expect(rowWindow(100, top, 800, 800)).toEqual({ first, end });
  });
});

describe('empty list', () => {
  test.each([
    { empty: undefined, lang: 'de' as const, text: 'Keine Treffer.' },
    { empty: undefined, lang: 'en' as const, text: 'No results.' },
    { empty: 'Lade Sammlung…', lang: 'de' as const, text: 'Lade Sammlung…' },
  ])('shows "$text" and no grid', ({ empty, lang, text }) => {
    languageStore.lang = lang;
    const { container } = render(TileGrid, { items: [], empty });
    expect(container.querySelector('.empty')).toHaveTextContent(text);
    expect(container.querySelector('.grid')).toBeNull();
  });
});

describe('cards', () => {
  const one = (tile: Tile, shape?: 'landscape' | 'portrait' | 'square') => render(TileGrid, { items: [tile], shape }).container;

  test('an owned priced skin: rarity label alone, price badge with its tooltip, no badges on the art', () => {
    const c = one(skinTile(skin({ rarity: 'epic', tileUrl: 'https://img.invalid/t.jpg' })), 'portrait');
    const card = c.querySelector('button.card')!;
    expect(card).toHaveClass('frame');
    expect(card).not.toHaveClass('unowned');
    expect(card.getAttribute('style')).toContain('--rarity: #38b6ff');
    expect(c.querySelector('.art')).toHaveClass('portrait');
    expect(c.querySelector('.art img')).toHaveAttribute('loading', 'lazy');
    expect(c.querySelector('.kind')).toHaveTextContent(/^Epic$/);
    expect(c.querySelector('.price')!.textContent!.replace(/\s/g, ' ')).toBe('1.350 RP');
    expect(c.querySelector('.price')).toHaveAttribute('title', 'Shop-Preis');
    expect(c.querySelector('.gem')).not.toBeNull();
    expect(c.querySelector('.badge')).toBeNull();
    expect(c.querySelector('.title')).toHaveAttribute('title', 'Dynasty Ahri');
  });

  test('an unowned legacy chroma without image: placeholder, swatches, both badges, no gem', () => {
    const c = one(
      skinTile(
        skin({ isChroma: true, owned: false, isLegacy: true, tileUrl: null, splashUrl: null, chromaColors: ['#ff0000', '#00ff00'] }),
      ),
      'square',
    );
    expect(c.querySelector('button.card')).toHaveClass('unowned');
    expect(c.querySelector('.placeholder')).toHaveTextContent('Dynasty Ahri');
    expect(c.querySelector('img')).toBeNull();
    expect([...c.querySelectorAll<HTMLElement>('.swatch')].map((s) => s.style.background)).toEqual(['rgb(255, 0, 0)', 'rgb(0, 255, 0)']);
    expect([...c.querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['Legacy', 'Nicht im Besitz']);
    expect(c.querySelector('.gem')).toBeNull();
    expect(c.querySelector('button.card')!.getAttribute('style')).toContain('--rarity: transparent');
  });

  test('a special skin without a price has no badge; an estimate has the estimate style', () => {
    expect(one(skinTile(skin({ special: 'MYTHIC', price: null }))).querySelector('.price')).toBeNull();
    const c = one(skinTile(skin({ price: { amount: 1820, currency: 'RP', source: 'ESTIMATE' } })));
    expect(c.querySelector('.price')).toHaveClass('estimate');
    expect(c.querySelector('.price')).toHaveAttribute('title', 'Schätzung');
  });

  test('a failed image gives way to the placeholder for good', async () => {
    const c = one(cosmeticTile(cosmetic({ imageUrl: 'https://img.invalid/e.png', name: 'Thumbs Up' })), 'square');
    expect(c.querySelector('.art')).toHaveClass('framed');
    await fireEvent.error(c.querySelector('img')!);
    expect(c.querySelector('img')).toBeNull();
    expect(c.querySelector('.placeholder')).toHaveTextContent('Thumbs Up');
  });

  test('a click, or Enter on the focused card, opens the item', async () => {
    const tile = skinTile(skin());
    const c = one(tile);
    await fireEvent.click(c.querySelector('button.card')!);
    expect(appStore.detail).toBe(tile);
    expect(c.querySelector('button.card')).toHaveAttribute('type', 'button');
  });
});
