// @vitest-environment node
//
// The diagnostics view in the built page: the connection rows, Apply, and a raw dump with its
// progress and its result, in both languages, under the program's policy.

import { describe, expect, test } from 'vitest';
import { openPage, screenshot, useHarness, squeeze } from './harness';

const harness = useHarness();

const CONNECTED = {
  state: 'connected',
  port: 54321,
  source: { kind: 'lockfile', path: 'C:\\Riot Games\\League of Legends\\lockfile' },
  summoner: { gameName: 'Kitsune', tagLine: 'EUW', summonerLevel: 412, profileIconId: 29 },
};

const entry = (id: string, over: Record<string, unknown> = {}) => ({
  id,
  path: `/lol-${id}/v1/${id}`,
  status: 200,
  ok: true,
  elapsedMs: 12,
  bytes: 2048,
  shape: 'object(4)',
  error: null,
  ...over,
});

const RESULT = {
  dir: '/home/p/.local/share/dev.corvelle.loltrovanta/dumps/2026-03-01_12-00-00',
  anonymized: false,
  okCount: 3,
  total: 5,
  gameVersion: '15.4.1',
  tlsSubject: 'CN=rclient',
  jwtFound: 2,
  inventory: [
    { category: 'CHAMPION_SKIN', game: 'LOL', owned: 1204, temporary: 3 },
    { category: 'TFT_COMPANION', game: 'TFT', owned: 12, temporary: 0 },
    { category: 'SUMMONER_ICON', game: 'LOL', owned: 311, temporary: 0 },
  ],
  entries: [
    entry('summoner'),
    entry('inventory', { bytes: 815_000, shape: 'array(1518)' }),
    entry('catalog', { status: 404, ok: false, bytes: 120, error: 'HTTP 404: RPC_ERROR' }),
    entry('store', { status: null, ok: false, bytes: 0, shape: null, error: 'timed out after 20 s' }),
    entry('settings', { bytes: 900 }),
  ],
};

const TEXTS = {
  de: {
    locale: 'de-DE',
    tab: 'Diagnose',
    rows: ['Status', 'connected', 'Port', '54321', 'Quelle', 'lockfile (C:\\Riot Games\\League of Legends\\lockfile)', 'Version', 'v0.5.2'],
    apply: 'Übernehmen',
    saved: 'Gespeichert',
    anonymize: 'anonymisieren (PUUID, IDs, Riot-ID)',
    warning: 'Roh-Dump enthält deine Account-IDs. Nur lokal ansehen, nicht teilen. JWTs werden immer entfernt.',
    start: 'Dump starten',
    running: 'Läuft… 12/61',
    summary: '3/5 Endpoints OK · Patch 15.4.1 · TLS CN=rclient · ROH · 2 JWT gefunden (geschwärzt, Header im Manifest)',
    savedIn: 'Gespeichert in /home/p/.local/share/dev.corvelle.loltrovanta/dumps/2026-03-01_12-00-00',
    onlyErrors: 'nur Fehler',
    inventory: [
      ['Kategorie', 'Spiel', 'OWNED', 'temporär'],
      ['CHAMPION_SKIN', 'LOL', '1204', '3'],
      ['SUMMONER_ICON', 'LOL', '311', '0'],
    ],
    endpointsHead: ['ID', 'HTTP', 'Größe', 'Inhalt'],
  },
  en: {
    locale: 'en-GB',
    tab: 'Diagnostics',
    rows: ['Status', 'connected', 'Port', '54321', 'Source', 'lockfile (C:\\Riot Games\\League of Legends\\lockfile)', 'Version', 'v0.5.2'],
    apply: 'Apply',
    saved: 'Saved',
    anonymize: 'anonymize (PUUID, IDs, Riot ID)',
    warning: 'A raw dump contains your account IDs. Only look at it locally, do not share it. JWTs are always removed.',
    start: 'Start dump',
    running: 'Running… 12/61',
    summary: '3/5 endpoints OK · Patch 15.4.1 · TLS CN=rclient · RAW · 2 JWT found (redacted, header in the manifest)',
    savedIn: 'Saved in /home/p/.local/share/dev.corvelle.loltrovanta/dumps/2026-03-01_12-00-00',
    onlyErrors: 'errors only',
    inventory: [
      ['Category', 'Game', 'OWNED', 'temporary'],
      ['CHAMPION_SKIN', 'LOL', '1204', '3'],
      ['SUMMONER_ICON', 'LOL', '311', '0'],
    ],
    endpointsHead: ['ID', 'HTTP', 'Size', 'Content'],
  },
} as const;

describe.each(['de', 'en'] as const)('diagnostics in %s', (lang) => {
  const t = TEXTS[lang];

  test('Apply, a dump with progress, its result and the errors-only filter', async () => {
    const {
      page,
      errors,
      test: bridge,
    } = await openPage(
      harness(),
      { status: CONNECTED, collection: null, answers: { set_lockfile_path: { value: null }, run_raw_dump: { hold: true } } },
      t.locale,
    );
    await page.getByRole('button', { name: t.tab, exact: true }).click();
    const rows = page.locator('.diagnostics dl > *');
    await expect.poll(() => rows.allTextContents()).toEqual(t.rows);
    // Labels are drawn upper case; the status value in the success colour.
    expect(
      await page
        .locator('.diagnostics dt')
        .first()
        .evaluate((e) => getComputedStyle(e).textTransform),
    ).toBe('uppercase');
    expect(await page.locator('.diagnostics dd.connected').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(38, 255, 220)');

    await page.getByRole('textbox').fill('  D:\\Riot\\lockfile  ');
    await page.getByRole('button', { name: t.apply }).click();
    await expect.poll(() => page.locator('.path button').textContent()).toBe(t.saved);
    expect(await bridge.calls('set_lockfile_path')).toEqual([{ path: 'D:\\Riot\\lockfile' }]);
    await expect.poll(() => page.locator('.path button').textContent()).toBe(t.apply);

    await page.getByRole('checkbox', { name: t.anonymize }).uncheck();
    expect(await page.getByText(t.warning).isVisible()).toBe(true);
    const start = page.locator('button.start');
    await start.click();
    await expect.poll(() => bridge.heldCount('run_raw_dump')).toBe(1);
    expect(await bridge.calls('run_raw_dump')).toEqual([{ anonymize: false, quick: false }]);
    expect(await start.isDisabled()).toBe(true);
    await bridge.emit('dump-progress', { done: 12, total: 61 });
    await expect.poll(async () => squeeze(await start.textContent())).toBe(t.running);
    await screenshot(page, `diagnostics-running-${lang}`);

    await bridge.settle('run_raw_dump', { value: RESULT });
    await expect.poll(async () => squeeze(await start.textContent())).toBe(t.start);
    const panel = page.locator('.dump-result');
    expect(squeeze(await panel.locator('.summary').textContent())).toBe(t.summary);
    expect(squeeze(await panel.locator('.dir').textContent())).toBe(t.savedIn);
    const cells = (table: string) =>
      panel.locator(`${table} tr`).evaluateAll((trs) => trs.map((tr) => Array.from(tr.children).map((c) => c.textContent)));
    expect(await cells('.inventory')).toEqual(t.inventory);
    expect(await cells('.endpoints')).toEqual([
      t.endpointsHead,
      ['summoner', '200', '2.0 KB', 'object(4)'],
      ['inventory', '200', '796 KB', 'array(1518)'],
      ['catalog', '404', '120 B', 'HTTP 404: RPC_ERROR'],
      ['store', '–', '0 B', 'timed out after 20 s'],
      ['settings', '200', '900 B', 'object(4)'],
    ]);
    // Side by side at this width: the endpoints table takes twice the inventory's share.
    const inv = await panel.locator('.inventory').boundingBox();
    const end = await panel.locator('.endpoints').boundingBox();
    expect(end!.x).toBeGreaterThan(inv!.x + inv!.width);
    await page.locator('.scroller').evaluate((e) => e.scrollTo(0, e.scrollHeight));
    await screenshot(page, `diagnostics-result-${lang}`);

    await panel.getByRole('checkbox', { name: t.onlyErrors }).check();
    expect((await cells('.endpoints')).map((r) => r[0])).toEqual(['ID', 'catalog', 'store']);
    expect(
      await panel
        .locator('.endpoints tbody tr')
        .first()
        .evaluate((e) => getComputedStyle(e.firstElementChild!).color),
    ).toBe('rgb(255, 107, 107)');

    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});

// A dump of a real client's size: long endpoint ids, long contents and sizes in the megabytes.
const IDS = [
  'meta.game-version',
  'account.current-summoner',
  'account.wallet',
  'progress.challenges-summary',
  'collection.owned-champions-minimal',
  'collection.skins-minimal',
  'collection.tft-damage-skins',
  'loot.player-loot-map',
  'collection.champions-full',
  'catalog.champion-skin',
];
const BIG_RESULT = {
  ...RESULT,
  okCount: 9,
  total: 10,
  inventory: [
    { category: 'CHAMPION_SKIN', game: 'LOL', owned: 1204, temporary: 3 },
    { category: 'CHAMPION_SKIN_CHROMA', game: 'LOL', owned: 2466, temporary: 0 },
    { category: 'ACHIEVEMENT_TITLE', game: 'LOL', owned: 58, temporary: 0 },
    { category: 'SUMMONER_ICON', game: 'LOL', owned: 1311, temporary: 12 },
  ],
  entries: IDS.map((id, i) =>
    entry(id, {
      path: `/lol-${id}/v1/inventories/1234567/${id}?with=all`,
      bytes: [2_384_960, 10_239, 5 * 1024 * 1024, 900][i % 4],
      shape: i === 3 ? null : `object(${i * 7}) {accountId, displayName, gameName, internalName, puuid, summonerId, tagLine}`,
      ...(i === 3 ? { status: 503, ok: false, error: 'HTTP 503: the service is not available yet, try again later (RPC_ERROR)' } : {}),
    }),
  ),
};

describe('the dump result at every window width', () => {
  test.each(['de-DE', 'en-GB'])('%s: side by side without touching, stacked at 900 px', async (locale) => {
    const {
      page,
      errors,
      test: bridge,
    } = await openPage(harness(), { status: CONNECTED, collection: null, answers: { run_raw_dump: { value: BIG_RESULT } } }, locale);
    await page.getByRole('button', { name: locale === 'de-DE' ? 'Diagnose' : 'Diagnostics', exact: true }).click();
    await page.locator('button.start').click();
    await expect.poll(() => page.locator('.dump-result .endpoints tbody tr').count()).toBe(IDS.length);

    const layout = () =>
      page.evaluate(() => {
        const box = (css: string) => document.querySelector(css)!.getBoundingClientRect();
        const panel = document.querySelector('.dump-result > .face')!;
        const inv = box('.dump-result .inventory table');
        const end = box('.dump-result .endpoints table');
        const endBox = document.querySelector('.dump-result .endpoints')!;
        const scroller = document.querySelector('.scroller')!;
        // A size on two lines shows as two boxes of text.
        const wrapped = [...document.querySelectorAll('.dump-result td.num, .dump-result th.num')].filter((td) => {
          const range = document.createRange();
          range.selectNodeContents(td);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1;
        }).length;
        return {
          gap: end.left - inv.right,
          stacked: end.top >= inv.bottom,
          endRight: end.right,
          panelRight: panel.getBoundingClientRect().right,
          endScrolls: endBox.scrollWidth > endBox.clientWidth,
          pageScrolls: scroller.scrollWidth > scroller.clientWidth || document.documentElement.scrollWidth > innerWidth,
          wrapped,
        };
      });
    const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

    for (const width of [1280, 1024, 901]) {
      await page.setViewportSize({ width, height: 820 });
      await frames();
      const m = await layout();
      expect({ width, ...m, gap: m.gap >= 24, fits: m.endRight <= m.panelRight }).toEqual({
        width,
        ...m,
        gap: true,
        stacked: false,
        fits: true,
        endScrolls: false,
        pageScrolls: false,
        wrapped: 0,
      });
      if (width !== 901) {
        await page.locator('.scroller').evaluate((e) => e.scrollTo(0, e.scrollHeight));
        await screenshot(page, `dump-result-${width}-${locale}`);
      }
    }
    await page.setViewportSize({ width: 900, height: 820 });
    await frames();
    const stacked = await layout();
    expect({ ...stacked, fits: stacked.endRight <= stacked.panelRight }).toEqual({
      ...stacked,
      stacked: true,
      fits: true,
      endScrolls: false,
      pageScrolls: false,
      wrapped: 0,
    });
    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
