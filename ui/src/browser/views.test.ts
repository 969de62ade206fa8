// @vitest-environment node
//
// The collection views and the statistics of the built page in headless Chromium, under the
// program's policy, with the typical account's collection and the mirror's images answered here.

import type { Page, Route } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { openPage, screenshot, shownCards, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';

const harness = useHarness();

// The typical account with enough skins not owned to page through: copies of its unowned skins.
const unowned = typical.skins.filter((s) => !s.owned && !s.isChroma && !s.extra);
const COLLECTION = {
  ...typical,
  skins: [
    ...typical.skins,
    ...Array.from({ length: 150 }, (_, i) => ({
      ...unowned[i % unowned.length]!,
      skinId: 990000 + i,
      name: `${unowned[i % unowned.length]!.name} ${i}`,
    })),
  ],
};

/** Answers the mirror's image requests with a small picture; Elise's art fails to load. */
async function mirror(route: Route): Promise<void> {
  const url = route.request().url();
  if (url.includes('/elise')) return route.abort();
  let hue = 0;
  for (const ch of url) hue = (hue * 31 + ch.charCodeAt(0)) % 360;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="308" height="450"><rect width="308" height="450" fill="hsl(${hue} 45% 32%)"/>` +
    `<circle cx="154" cy="150" r="80" fill="hsl(${(hue + 40) % 360} 60% 60%)"/></svg>`;
  return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: svg });
}

const LANGS = [
  {
    lang: 'de',
    locale: 'de-DE',
    nav: 'Sammlungskategorien',
    profile: 'Profil',
    stats: 'Statistik',
    all: 'Alle',
    sort: 'Sortierung',
    searchSkins: 'Skin suchen…',
    ownedLine: '60 von 227 im Besitz · 66 Treffer',
    allLine: '60 von 227 im Besitz',
    loadMore: /^Mehr laden \(\d+ weitere\)$/,
    chromasLine: '27 von 36 im Besitz · 27 Treffer',
    value: 'Wert',
    total: /Gesamt: 175\.995 RP ≈ 690,78 €$/,
    headings: ['Zuletzt hinzugefügt', 'Trovanta'],
  },
  {
    lang: 'en',
    locale: 'en-GB',
    nav: 'Collection categories',
    profile: 'Profile',
    stats: 'Statistics',
    all: 'All',
    sort: 'Sort',
    searchSkins: 'Search skins…',
    ownedLine: '60 of 227 owned · 66 results',
    allLine: '60 of 227 owned',
    loadMore: /^Load more \(\d+ left\)$/,
    chromasLine: '27 of 36 owned · 27 results',
    value: 'Value',
    total: /Total: 175,995 RP ≈ €690\.78$/,
    headings: ['Recently added', 'Trovanta'],
  },
];

const plain = (s: string | null) =>
  (s ?? '')
    .replace(/[\u00a0\u202f]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
const cards = (page: Page) => page.locator('main button.card');
const dialogOpen = (page: Page) => page.evaluate(() => document.querySelector<HTMLDialogElement>('dialog.detail')!.open);

describe('collection views', () => {
  test.each(LANGS)(
    'overview → skins → chromas → icons → statistics in $lang',
    async (t) => {
      const {
        page,
        errors,
        test: bridge,
      } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION }, t.locale, { mirror });
      const nav = page.getByRole('navigation', { name: t.nav });
      const count = () => page.locator('main .section-title .count').textContent().then(plain);

      // Overview: the eight most recent items and the value card.
      await expect.poll(() => cards(page).count()).toBe(8);
      expect(await page.locator('main h2').allTextContents()).toEqual(t.headings);
      await expect
        .poll(() => page.locator('.recent-grid img').evaluateAll((imgs) => imgs.every((i) => (i as HTMLImageElement).complete)))
        .toBe(true);
      await screenshot(page, `overview-${t.lang}`);

      // Skins: search, a rarity chip, a sort.
      await nav.getByRole('button', { name: 'Skins', exact: true }).click();
      await expect.poll(count).toBe(t.ownedLine);
      expect(await shownCards(page)).toBe(66);
      const search = page.getByRole('searchbox');
      expect(await search.getAttribute('placeholder')).toBe(t.searchSkins);
      await search.fill('  ZYRA ');
      await expect.poll(() => cards(page).count()).toBe(4);
      await search.fill('');
      await page.getByRole('button', { name: 'Legendary', exact: true }).click();
      await expect
        .poll(() => page.locator('main .card .title').allTextContents())
        .toEqual(['Rakan Guardião Estelar Redimido', 'Jhin Cosmos Negro', 'Soraka Emissária da Escuridão', 'Jinx Guardiã Estelar']);
      await page.getByRole('button', { name: 'Legendary', exact: true }).click();
      await page.getByRole('combobox', { name: t.sort }).selectOption('priceDesc');
      await expect.poll(() => page.locator('main .card .title').first().textContent()).toBe('Samira Soul Fighter');
      // A kind text that fills its row stands 8px before the price badge.
      const gap = await cards(page)
        .first()
        .evaluate((card) => {
          const kind = card.querySelector<HTMLElement>('.kind')!;
          const own = [...kind.childNodes];
          kind.textContent = 'Legendary '.repeat(20);
          // Measured to the price's text, whatever box holds it.
          const figures = document.createRange();
          figures.selectNodeContents(card.querySelector('.price')!);
          const px = figures.getBoundingClientRect().left - kind.getBoundingClientRect().right;
          kind.replaceChildren(...own);
          return px;
        });
      expect(gap).toBeCloseTo(8, 1);

      // Every skin: 96 cards, then 96 more once the load-more row is scrolled into reach.
      await page.getByRole('radio', { name: t.all, exact: true }).click();
      await expect.poll(count).toBe(t.allLine);
      await expect.poll(() => shownCards(page)).toBe(96);
      expect(await page.locator('.more button').textContent()).toMatch(t.loadMore);
      // Elise's art failed: her card shows its title instead, at the size of every other card.
      const elise = page.locator('main .card', { hasText: 'Elise Feiticeira' });
      await shownCards(page, 'Elise Feiticeira');
      await elise.scrollIntoViewIfNeeded();
      await expect.poll(() => elise.locator('.placeholder').textContent()).toBe('Elise Feiticeira');
      // Read in one go: the grid goes on placing and dropping rows for a few frames after a scroll.
      const sizes = await page.evaluate(
        () =>
          new Set([...document.querySelectorAll('main button.card')].slice(0, 24).map((c) => Math.round(c.getBoundingClientRect().height)))
            .size,
      );
      expect(sizes).toBe(1);
      await page.locator('main').evaluate(() => {
        const s = document.querySelector('.scroller')!;
        s.scrollTop = 0;
      });
      await screenshot(page, `skins-${t.lang}`);
      await page.locator('.more').scrollIntoViewIfNeeded();
      await expect.poll(() => shownCards(page)).toBe(192);

      // The detail dialog: Escape, the backdrop and the close button close it; a click inside does not.
      // Back at the top, where the grid's first card exists.
      await page.evaluate(() => (document.querySelector('.scroller')!.scrollTop = 0));
      // The grid makes the cards near the top once it has followed the scroll; until then the first
      // card that exists is one further down, about to go.
      await expect.poll(() => cards(page).first().locator('.title').textContent()).toBe('Samira Soul Fighter');
      const first = cards(page).first();
      await first.click();
      await expect.poll(() => dialogOpen(page)).toBe(true);
      expect(await page.locator('dialog.detail h2').textContent()).toBe('Samira Soul Fighter');
      expect(plain(await page.locator('dialog.detail dl').textContent())).toContain(t.value);
      await page.locator('dialog.detail h2').click();
      expect(await dialogOpen(page)).toBe(true);
      await screenshot(page, `detail-${t.lang}`);
      await page.keyboard.press('Escape');
      await expect.poll(() => dialogOpen(page)).toBe(false);
      await first.click();
      await expect.poll(() => dialogOpen(page)).toBe(true);
      await page.mouse.click(8, 410);
      await expect.poll(() => dialogOpen(page)).toBe(false);
      await first.click();
      await page.locator('dialog.detail button.close').click();
      await expect.poll(() => dialogOpen(page)).toBe(false);
      expect(await page.locator('dialog.detail .panel').count()).toBe(0);

      // Chromas and icons.
      await page.getByRole('radio', { name: t.all, exact: true }).click();
      await nav.getByRole('button', { name: 'Skins', exact: true }).click();
      await page.getByRole('navigation', { name: 'Skins' }).getByRole('button', { name: 'Chromas' }).click();
      await page.getByRole('radio', { name: t.all === 'Alle' ? 'Besessen' : 'Owned', exact: true }).click();
      await expect.poll(count).toBe(t.chromasLine);
      await screenshot(page, `chromas-${t.lang}`);
      await nav.getByRole('button', { name: t.profile }).click();
      await expect.poll(() => cards(page).count()).toBe(10);
      await screenshot(page, `icons-${t.lang}`);

      // Statistics: the rate input changes the total at once and is stored.
      await nav.getByRole('button', { name: t.stats }).click();
      const rp = page.locator('.rate input').first();
      await rp.fill('2800');
      await expect.poll(() => page.locator('.rate p').textContent().then(plain)).toMatch(t.total);
      expect(await page.evaluate(() => localStorage.getItem('rpRate'))).toBe('{"rp":2800,"eur":10.99}');
      await screenshot(page, `stats-${t.lang}`);

      expect(await bridge.violations()).toEqual([]);
      expect(errors).toEqual([]);
      await page.context().close();
    },
    240_000,
  );
});

describe('theme', () => {
  const style = (page: Page, css: string, prop: string, pseudo?: string) =>
    page
      .locator(css)
      .first()
      .evaluate(
        (el, [p, ps]) =>
          getComputedStyle(el, ps ?? null)
            .getPropertyValue(p!)
            .trim(),
        [prop, pseudo] as const,
      );

  test('disabled and focused buttons, corners, outlines and a body that never scrolls', async () => {
    const { page, errors } = await openPage(harness(), { status: { state: 'starting' } });
    await expect.poll(() => page.locator('.offline h2').textContent()).toBe('Suche League Client…');
    // The offline screen fits the window's opening size: nothing to scroll at all.
    expect(await page.evaluate(() => document.querySelector('.scroller')!.scrollHeight <= innerHeight)).toBe(true);

    // Sync is disabled before a connection: the dull edge and dim text, unchanged on hover.
    const sync = page.locator('button.btn.sync');
    expect(await sync.isDisabled()).toBe(true);
    await sync.hover({ force: true });
    expect(await style(page, 'button.btn.sync', 'background-color')).toBe('rgb(58, 52, 40)');
    expect(await style(page, 'button.btn.sync > span', 'color')).toBe('rgb(141, 133, 119)');
    expect(await style(page, 'button.btn.sync > span', 'background-image')).toContain('linear-gradient');

    // Keyboard focus: a button gets the teal edge and no outline, anything else the outline.
    const focusBy = async (css: string) => {
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press('Tab');
        if (
          await page
            .locator(css)
            .first()
            .evaluate((el) => el === document.activeElement)
        )
          return;
      }
      throw new Error(`Tab never reached ${css}`);
    };
    await focusBy('.offline button.btn');
    expect(await style(page, '.offline button.btn', 'background-color')).toBe('rgb(113, 244, 228)');
    expect(await style(page, '.offline button.btn', 'outline-style')).toBe('none');
    await page.keyboard.press('Shift+Tab');
    const focused = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement!);
      return [s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
    });
    expect(focused).toEqual(['solid', '2px', 'rgb(113, 244, 228)', '3px']);

    // Corners: 12px frames, 11px faces inside them, 8px buttons.
    expect(await style(page, '.offline .frame', '--cut')).toBe('12px');
    expect(await style(page, '.offline .frame > .face', '--cut')).toBe('11px');
    expect(await style(page, '.offline .btn', '--cut')).toBe('8px');

    // The document never scrolls; the shell's container does, even on a long view.
    await page.evaluate(() => {
      const main = document.querySelector('main')!;
      const tall = document.createElement('div');
      tall.style.height = '5000px';
      main.append(tall);
    });
    const metrics = await page.evaluate(() => ({
      body: getComputedStyle(document.body).overflow,
      docScrolls: document.documentElement.scrollHeight > document.documentElement.clientHeight,
      scrollbar: innerWidth - document.documentElement.clientWidth,
      scroller: document.querySelector('.scroller')!.scrollHeight > document.querySelector('.scroller')!.clientHeight,
    }));
    expect(metrics).toEqual({ body: 'hidden', docScrolls: false, scrollbar: 0, scroller: true });
    await page.mouse.move(640, 500);
    await page.mouse.wheel(0, 3000);
    await expect.poll(() => page.evaluate(() => document.querySelector('.scroller')!.scrollTop)).toBeGreaterThan(0);
    expect(await page.evaluate(() => scrollY)).toBe(0);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 120_000);

  test('a hidden window pauses the animations', async () => {
    const { page } = await openPage(harness(), { status: { state: 'starting' } }, 'de-DE');
    await expect.poll(() => page.locator('.offline h2').count()).toBe(1);
    expect(await style(page, '.offline .emblem .core', 'animation-play-state')).toBe('running');
    const setHidden = (hidden: boolean) =>
      page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { value: h, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
    await setHidden(true);
    expect(await style(page, '.offline .emblem .core', 'animation-play-state')).toBe('paused');
    expect(await style(page, '.status .dot', 'animation-play-state')).toBe('paused');
    await setHidden(false);
    expect(await style(page, '.offline .emblem .core', 'animation-play-state')).toBe('running');
    await page.context().close();
  }, 120_000);

  // Without a GPU every frame of an animation is painted in software: an endless one must not
  // ask for sixty frames a second while nothing else changes, yet keep its cycle and range.
  test.each([
    [
      'searching',
      { status: { state: 'starting' } },
      [
        ['fade', 1600, 0.3, 1],
        ['pulse', 2000, 0, 1],
      ],
    ],
    ['connected', { status: TYPICAL_CONNECTED, collection: COLLECTION }, [['breathe', 2600, 0, 1]]],
  ] as const)(
    'the endless animations at rest, %s, change a few times a second',
    async (_, scenario, expected) => {
      const { page } = await openPage(harness(), scenario, 'de-DE', { mirror });
      await expect.poll(() => page.locator('.status .dot').count()).toBe(1);
      await expect.poll(() => page.evaluate(() => !document.querySelector('.btn.sync.spinning'))).toBe(true);
      const seen = await page.evaluate(() =>
        document
          .getAnimations()
          .filter((a) => a.effect?.getTiming().iterations === Infinity)
          .map((a) => {
            const effect = a.effect as KeyframeEffect;
            const duration = Number(effect.getTiming().duration);
            a.pause();
            const values = new Set<number>();
            for (let t = 0; t < duration; t += 5) {
              a.currentTime = t;
              values.add(Number(getComputedStyle(effect.target!, effect.pseudoElement).opacity));
            }
            // Svelte scopes a component's keyframes: svelte-HASH-NAME.
            return { name: (a as CSSAnimation).animationName.replace(/^svelte-[a-z0-9]+-/, ''), duration, values: [...values] };
          })
          .sort((x, y) => x.name.localeCompare(y.name)),
      );
      expect(seen.map((a) => [a.name, a.duration, Math.min(...a.values), Math.max(...a.values)])).toEqual(expected);
      for (const a of seen) {
        const perSecond = a.values.length / (a.duration / 1000);
        expect(perSecond, a.name).toBeGreaterThanOrEqual(4);
        expect(perSecond, a.name).toBeLessThanOrEqual(10);
      }
      await page.context().close();
    },
    120_000,
  );

  // Each step of an endless animation is a repaint. The status dot and the offline emblem pulse
  // side by side while the client is looked for: their steps must fall together, whenever each
  // of them started, so that the page repaints no more often than one of them alone would ask.
  test('the two pulses of the searching page step together', async () => {
    const { page } = await openPage(harness(), { status: { state: 'starting' } }, 'de-DE');
    await expect.poll(() => page.locator('.offline h2').count()).toBe(1);
    // The emblem's pulse starts again later than the dot's, as after a change of the status.
    await page.evaluate(async () => {
      await new Promise((r) => setTimeout(r, 230));
      const core = document.querySelector<HTMLElement>('.offline .emblem .core')!;
      core.style.animationName = 'none';
      getComputedStyle(core).animationName;
      core.style.animationName = '';
      await new Promise((r) => setTimeout(r, 100));
    });
    const changes = await page.evaluate(() => {
      const endless = document.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity);
      const from = Math.ceil(Math.max(...endless.map((a) => Number(a.startTime))) / 5) * 5 + 5000;
      const instants = new Set<number>();
      for (const a of endless) {
        const effect = a.effect as KeyframeEffect;
        const start = Number(a.startTime);
        a.pause();
        let last: string | undefined;
        // Samples between whole milliseconds: none falls on a step's very edge.
        for (let t = 0; t < 2000; t += 5) {
          a.currentTime = from + t + 2.5 - start;
          const value = getComputedStyle(effect.target!, effect.pseudoElement).opacity;
          if (last !== undefined && value !== last) instants.add(t);
          last = value;
        }
      }
      return { animations: endless.length, perSecond: instants.size / 2 };
    });
    expect(changes.animations).toBe(2);
    expect(changes.perSecond).toBeLessThanOrEqual(5);
    await page.context().close();
  }, 120_000);

  test('with reduced motion nothing moves', async () => {
    const { page } = await openPage(harness(), { status: { state: 'starting' } }, 'de-DE', { reducedMotion: 'reduce' });
    await expect.poll(() => page.locator('.offline h2').count()).toBe(1);
    expect(await style(page, '.offline .emblem .core', 'animation-name')).toBe('none');
    expect(await style(page, '.status .dot', 'animation-name')).toBe('none');
    expect(await style(page, '.btn > span', 'transition-duration')).toBe('0s');
    expect(await style(page, '.chip, .langs button', 'transition-duration')).toBe('0s');
    await page.context().close();
  }, 120_000);
});

describe('layout at every window width', () => {
  const frames = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  // The typical account's six-digit total and a nine-digit one, with every other sum that long too.
  const NINE = {
    ...COLLECTION,
    value: {
      ...COLLECTION.value,
      rpTotal: 987_654_321,
      rpShop: 876_543_210,
      rpCatalog: 98_765_432,
      rpEstimated: 12_345_679,
      pricedItems: 123_456,
      unpricedItems: 98_765,
    },
  };

  const SMALL = { ...COLLECTION, value: { ...COLLECTION.value, rpTotal: 1380 } };

  test.each([
    { locale: 'de-DE', collection: SMALL, figure: '1.380RP' },
    { locale: 'de-DE', collection: COLLECTION, figure: '175.995RP' },
    { locale: 'en-GB', collection: COLLECTION, figure: '175,995RP' },
    { locale: 'de-DE', collection: NINE, figure: '987.654.321RP' },
    { locale: 'en-GB', collection: NINE, figure: '987,654,321RP' },
  ])(
    '$locale: the total $figure and everything else of the value card stay inside it',
    async ({ locale, collection, figure }) => {
      const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection }, locale, { mirror });
      await expect.poll(() => page.locator('.value-card .figure').textContent()).toBe(figure);
      const sizes: Record<number, number> = {};
      for (const width of [960, 1024, 1280, 1920]) {
        await page.setViewportSize({ width, height: 900 });
        await frames(page);
        const m = await page.evaluate(() => {
          const face = document.querySelector('.value-card > .face')!;
          const f = face.getBoundingClientRect();
          const pad = getComputedStyle(face);
          const left = f.left + parseFloat(pad.paddingLeft) - 0.5;
          const right = f.right - parseFloat(pad.paddingRight) + 0.5;
          const outside: string[] = [];
          // Every piece of text, measured as drawn: a figure wider than its card runs out at both sides.
          const walker = document.createTreeWalker(face, NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            const range = document.createRange();
            range.selectNodeContents(n);
            for (const r of range.getClientRects()) {
              if (r.width > 0 && (r.left < left || r.right > right || r.top < f.top || r.bottom > f.bottom)) {
                outside.push(
                  `"${n.textContent}" at ${Math.round(r.left)}..${Math.round(r.right)}, card ${Math.round(left)}..${Math.round(right)}`,
                );
              }
            }
          }
          const fig = document.querySelector('.value-card .figure')!;
          const unit = document.querySelector('.value-card .unit')!;
          return {
            outside,
            // How much of the card's width the figure and its unit take.
            filled: fig.getBoundingClientRect().width / (right - left - 1),
            size: parseFloat(getComputedStyle(fig).fontSize),
            unit: getComputedStyle(unit).fontSize,
            oneLine: new Set([...fig.getClientRects()].map((r) => Math.round(r.top))).size === 1,
          };
        });
        expect({ width, ...m }).toEqual({ width, outside: [], filled: m.filled, size: m.size, unit: '18px', oneLine: true });
        // Shrunk only as far as needed: below the full 46 px the figure fills the card's width.
        if (m.size < 46) expect(m.filled, `${width}px`).toBeGreaterThan(0.93);
        sizes[width] = m.size;
        if (collection === NINE && width === 1280) {
          await page.locator('.value-card').evaluate((e) => e.scrollIntoView({ block: 'center' }));
          await screenshot(page, `overview-nine-digits-${locale}`);
        }
      }
      // A wider card never gets a smaller figure, never one above 46 px; a short total keeps 46 px.
      expect(sizes[960]).toBeGreaterThan(12);
      expect(sizes[1024]).toBeGreaterThanOrEqual(sizes[960]!);
      expect(sizes[1920]).toBeGreaterThanOrEqual(sizes[1280]!);
      expect(Math.max(...Object.values(sizes))).toBeLessThanOrEqual(46);
      if (collection === SMALL) expect(Object.values(sizes)).toEqual([46, 46, 46, 46]);
      expect(errors).toEqual([]);
      await page.context().close();
    },
    240_000,
  );

  test('the skins view’s two filter rows hold their groups at both ends; the rows of skins and chromas keep their room below', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION }, 'de-DE', { mirror });
    const nav = page.getByRole('navigation', { name: 'Sammlungskategorien' });
    await nav.getByRole('button', { name: 'Skins', exact: true }).click();
    await expect.poll(() => page.locator('main select').count()).toBe(3);
    // The reset chip joins the second row's first group.
    await page.getByRole('combobox', { name: 'Verfügbarkeit' }).selectOption('shop');
    /** Each row's groups (lines, gaps) and the room under each row down to what follows it. */
    const rows = () =>
      page.evaluate(() => {
        const bars = [...document.querySelectorAll('main .toolbar')];
        const below = bars.map((bar) =>
          Math.round(bar.nextElementSibling!.getBoundingClientRect().top - bar.getBoundingClientRect().bottom),
        );
        const faults: string[] = [];
        bars.forEach((bar, row) => {
          const b = bar.getBoundingClientRect();
          const [first, last] = [...bar.children].map((g) => g.getBoundingClientRect());
          if (Math.abs(first!.left - b.left) > 0.5) faults.push(`row ${row}: the first group does not start the row`);
          if (Math.abs(first!.top - last!.top) < 0.5) {
            if (Math.abs(last!.right - b.right) > 0.5) faults.push(`row ${row}: the last group does not end the row`);
            if (last!.left - first!.right < 23.5) faults.push(`row ${row}: the groups ${last!.left - first!.right}px apart`);
          } else {
            if (Math.abs(last!.top - first!.bottom - 12) > 0.5)
              faults.push(`row ${row}: the groups' lines ${last!.top - first!.bottom}px apart`);
            if (first!.width + 24 + last!.width <= b.width + 0.5) faults.push(`row ${row}: the groups wrapped though they fit`);
          }
          for (const group of bar.children) {
            const items = [...group.children].map((c) => c.getBoundingClientRect());
            for (let i = 1; i < items.length; i++) {
              if (Math.abs(items[i]!.top + items[i]!.height / 2 - (items[i - 1]!.top + items[i - 1]!.height / 2)) > 0.5) continue;
              const gap = items[i]!.left - items[i - 1]!.right;
              if (Math.abs(gap - 6) > 0.5) faults.push(`row ${row}: items ${gap}px apart in a group`);
            }
          }
        });
        return {
          below,
          faults,
          oneLine: bars.map((bar) => new Set([...bar.children].map((g) => Math.round(g.getBoundingClientRect().top))).size === 1),
        };
      });
    const lines: boolean[] = [];
    for (const width of [960, 1024, 1280, 1920]) {
      await page.setViewportSize({ width, height: 900 });
      await frames(page);
      const r = await rows();
      expect({ width, below: r.below, faults: r.faults }).toEqual({ width, below: [14, 22], faults: [] });
      lines.push(...r.oneLine);
    }
    // Both cases were seen: a row whose groups share a line and one whose groups wrapped.
    expect(new Set(lines).size).toBe(2);

    await page.getByRole('navigation', { name: 'Skins' }).getByRole('button', { name: 'Chromas' }).click();
    await expect.poll(() => page.locator('main .toolbar').count()).toBe(2);
    expect(
      await page.evaluate(() =>
        [...document.querySelectorAll('main .toolbar')].map((bar) =>
          Math.round(bar.nextElementSibling!.getBoundingClientRect().top - bar.getBoundingClientRect().bottom),
        ),
      ),
    ).toEqual([18, 18]);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 240_000);

  test('selects are drawn in the theme, as tall as the search field beside them', async () => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: COLLECTION }, 'de-DE', { mirror });
    await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Skins', exact: true }).click();
    await expect.poll(() => page.locator('main select').count()).toBe(3);
    const search = await page.locator('main input[type="search"]').boundingBox();
    const selects = await page.locator('main select').evaluateAll((all) =>
      all.map((el) => {
        const s = getComputedStyle(el);
        return {
          appearance: s.appearance,
          radius: s.borderTopLeftRadius,
          border: `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`,
          face: s.backgroundColor,
          arrow: s.backgroundImage.includes('gradient'),
          color: s.color,
          height: el.getBoundingClientRect().height,
        };
      }),
    );
    for (const s of selects) {
      expect({ ...s, height: Math.abs(s.height - search!.height) <= 0.5 }).toEqual({
        appearance: 'none',
        radius: '0px',
        border: '1px solid rgb(156, 124, 69)',
        face: 'rgb(6, 18, 27)',
        arrow: true,
        color: 'rgb(243, 232, 213)',
        height: true,
      });
    }
    const option = await page
      .locator('main select option')
      .first()
      .evaluate((o) => [getComputedStyle(o).color, getComputedStyle(o).backgroundColor]);
    expect(option).toEqual(['rgb(243, 232, 213)', 'rgb(11, 24, 34)']);
    await screenshot(page, 'skins-toolbar');
    expect(errors).toEqual([]);
    await page.context().close();
  }, 120_000);
});
