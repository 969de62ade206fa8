// @vitest-environment node
//
// The built page in headless Chromium: start-up, the connection line and the language switch,
// under the program's content security policy with a fake command bridge.

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { openPage as open, screenshot, useHarness, type Scenario } from './harness';

const harness = useHarness();

const openPage = (scenario: Scenario, locale?: string) => open(harness(), scenario, locale);

function splash(): string {
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="700">' +
    '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">' +
    '<stop offset="0" stop-color="#2b1a55"/><stop offset="0.5" stop-color="#c05a8a"/><stop offset="1" stop-color="#f0c070"/>' +
    '</linearGradient></defs><rect width="1200" height="700" fill="url(#g)"/>' +
    '<circle cx="760" cy="260" r="170" fill="#ffe9b0" opacity="0.55"/></svg>';
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

const COLLECTION = {
  icons: [],
  skins: [
    {
      skinId: 103015,
      championId: 103,
      name: 'Spirit Blossom Ahri',
      rarity: 'legendary',
      isLegacy: false,
      isChroma: false,
      parentSkinId: null,
      chromaColors: [],
      tileUrl: null,
      splashUrl: splash(),
      loadScreenUrl: null,
      purchaseDate: '2024-05-01T10:00:00Z',
      ownershipType: 'OWNED',
      owned: true,
      price: { amount: 1820, currency: 'RP', source: 'SHOP' },
      special: null,
      extra: false,
    },
  ],
  cosmetics: [
    {
      category: 'REGALIA_BANNER',
      itemId: 5,
      name: 'Banner',
      imageUrl: null,
      rarity: null,
      owned: true,
      purchaseDate: null,
      price: null,
      skinId: null,
    },
  ],
  items: [],
  summary: [],
  gameVersion: '15.1.1',
  clientLocale: 'de_DE',
  champions: [],
  value: { rpTotal: 1820, rpShop: 1820, rpCatalog: 0, rpEstimated: 0, pricedItems: 1, unpricedItems: 0, special: [] },
};

const CONNECTED = {
  state: 'connected',
  port: 54321,
  source: { kind: 'lockfile', path: 'C:\\Riot Games\\League of Legends\\lockfile' },
  summoner: { gameName: 'Kitsune', tagLine: 'EUW', summonerLevel: 412, profileIconId: 29 },
};

describe('built page', () => {
  test('is one module script and one stylesheet, without inline script', () => {
    expect(readdirSync(harness().outDir).sort()).toEqual(['app.css', 'app.js', 'index.html']);
    const html = readFileSync(join(harness().outDir, 'index.html'), 'utf8');
    expect(html.match(/<script\b[^>]*>/g)).toEqual(['<script type="module" crossorigin src="./app.js">']);
    expect(html).not.toMatch(/<script\b[^>]*>[^<]/);
    expect(html.match(/<link\b[^>]*>/g)).toEqual(['<link rel="stylesheet" crossorigin href="./app.css">']);
    expect(html).toContain('<html lang="de">');
    expect(html).toContain('<div id="app"></div>');
  });

  test('starts in German with the offline state, under the policy, without errors', async () => {
    const { page, errors, test: bridge } = await openPage({ status: { state: 'notRunning', retryInMs: 4000 }, collection: COLLECTION });
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client nicht gestartet');
    expect(await page.locator('.offline h2').textContent()).toBe('League Client nicht gefunden');
    expect(await page.locator('footer').textContent()).toContain('Fan project');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('de');
    // The page scrolls inside its shell; the document never does.
    expect(await page.evaluate(() => getComputedStyle(document.body).overflow)).toBe('hidden');
    // The theme reached the page from the external stylesheet.
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--gold').trim())).toBe('#d4ad62');
    await screenshot(page, 'offline-de');
    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  test('takes its language before it builds anything', async () => {
    // The built page says German; an English browser makes the page English. Every font of the
    // first frame is looked up by language, so a language set after the page is built has the
    // engine style the whole first frame twice before it paints it.
    const { page, errors } = await open(harness(), { status: { state: 'notRunning', retryInMs: 4000 } }, 'en-GB', {
      init: () => {
        const seen: string[] = [];
        (window as unknown as { __seen: string[] }).__seen = seen;
        new MutationObserver((records) => {
          for (const r of records) {
            if (r.type === 'attributes') seen.push('language');
            else if ((r.target as Element).id === 'app' && r.addedNodes.length) seen.push('page');
          }
        }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['lang'] });
      },
    });
    await expect.poll(() => page.locator('.offline h2').textContent()).toBe('League client not found');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    const seen = await page.evaluate(() => (window as unknown as { __seen: string[] }).__seen);
    expect(seen.slice(0, 2)).toEqual(['language', 'page']);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  test('shows the connected player after "status-changed", then switches to English and keeps it', async () => {
    const { page, errors, test: bridge } = await openPage({ status: { state: 'starting' }, collection: COLLECTION }, 'en-GB');
    // The stored choice is absent and the browser is English, so the page starts in English.
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Looking for the League client…');
    await page.getByRole('radio', { name: 'DE', exact: true }).click();
    await bridge.emit('status-changed', CONNECTED);

    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client verbunden');
    await expect.poll(() => page.locator('.status .detail').textContent()).toBe('gerade eben synchronisiert');
    expect(await page.locator('.status .who').textContent()).toBe('· Kitsune#EUW');
    expect(await page.locator('.avatar').getAttribute('title')).toBe('Kitsune#EUW · Level 412');
    await expect.poll(() => page.locator('.avatar .letter').textContent()).toBe('K');
    await expect.poll(() => page.locator('img.hero').count()).toBe(1);
    expect(await page.locator('.credit').textContent()).toBe('Spirit Blossom Ahri');
    await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Profil' }).click();
    expect(await page.getByRole('navigation', { name: 'Profil' }).getByRole('button').allTextContents()).toEqual(['Icons', 'Banner']);
    await screenshot(page, 'connected-de');

    await page.getByRole('radio', { name: 'EN', exact: true }).click();
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client connected');
    await page.reload();
    await expect.poll(() => page.locator('h1').textContent()).toBe('My Collection');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    await screenshot(page, 'starting-en');
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
