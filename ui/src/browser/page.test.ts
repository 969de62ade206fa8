// @vitest-environment node
//
// The built page in headless Chromium: the production build is served from a loopback server
// under the program's content security policy, with a fake command bridge injected the way the
// desktop program injects its own. Screenshots land in test-results/.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const RESULTS = join(ROOT, 'test-results');
const CHROMIUM = '/usr/bin/chromium';
const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

let outDir: string;
let server: Server;
let base: string;
let browser: Browser;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'lt-page-'));
  // The production build exactly as `npm run build` makes it, outside the test runner's settings.
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('VITEST') && k !== 'NODE_ENV'));
  execFileSync(process.execPath, [join(ROOT, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: ROOT,
    env,
    stdio: 'inherit',
  });

  // The program's policy: no inline script, the one script allowed by origin and digest.
  const digest = createHash('sha256').update(readFileSync(join(outDir, 'app.js'))).digest('base64');
  const csp = [
    "default-src 'self'",
    "img-src 'self' data: https://raw.communitydragon.org https://ddragon.leagueoflegends.com",
    "style-src 'self' 'unsafe-inline'",
    'connect-src ipc: http://ipc.localhost',
    `script-src 'self' 'sha256-${digest}'`,
  ].join('; ');

  server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://x').pathname;
    const name = path === '/' ? 'index.html' : path.slice(1);
    if (!readdirSync(outDir).includes(name)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[extname(name)] ?? 'application/octet-stream',
      'Content-Security-Policy': csp,
      'X-Content-Type-Options': 'nosniff',
    });
    res.end(readFileSync(join(outDir, name)));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;

  browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  mkdirSync(RESULTS, { recursive: true });
}, 60_000);

afterAll(async () => {
  await browser?.close();
  await new Promise((done) => (server ? server.close(done) : done(undefined)));
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

interface Scenario {
  status: unknown;
  collection: unknown;
}

/** Runs in the page before its script: the bridge object, plus hooks for the test. */
function injectBridge(scenario: Scenario): void {
  const w = window as unknown as Record<string, unknown>;
  const callbacks = new Map<number, (v: unknown) => void>();
  const subs = new Map<number, { event: string; handler: number }>();
  const calls: { cmd: string; args: unknown }[] = [];
  const violations: string[] = [];
  let nextId = 1;
  document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  const answers: Record<string, (a: Record<string, unknown>) => unknown> = {
    app_info: () => ({ version: '0.5.2', disclaimer: 'Fan project. Not endorsed by the game maker.' }),
    get_status: () => scenario.status,
    set_language: () => null,
    get_collection: () => scenario.collection,
    localized_names: () => ({ locale: 'x', skins: {}, icons: {}, champions: {}, cosmetics: {} }),
    'plugin:event|listen': (a) => {
      const id = nextId++;
      subs.set(id, { event: String(a.event), handler: Number(a.handler) });
      return id;
    },
    'plugin:event|unlisten': (a) => subs.delete(Number(a.eventId)) && null,
  };
  w.__TROVANTA__ = {
    invoke(cmd: string, args: Record<string, unknown> = {}) {
      calls.push({ cmd, args });
      const answer = answers[cmd];
      return answer ? Promise.resolve(answer(args)) : Promise.reject(`unknown command ${cmd}`);
    },
    transformCallback(fn: (v: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    runCallback(id: number, value: unknown) {
      callbacks.get(id)?.(value);
    },
  };
  w.__test = {
    calls,
    violations,
    emit(event: string, payload: unknown) {
      for (const [id, s] of subs) if (s.event === event) callbacks.get(s.handler)?.({ event, id, payload });
    },
  };
}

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
    { category: 'REGALIA_BANNER', itemId: 5, name: 'Banner', imageUrl: null, rarity: null, owned: true, purchaseDate: null, price: null, skinId: null },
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

async function openPage(scenario: Scenario, locale = 'de-DE'): Promise<{ page: Page; errors: string[] }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 }, locale });
  // The avatar's icon host is unreachable here; the page must fall back to its letter.
  await context.route(/^https:/, (route) => route.abort());
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().includes('net::ERR_FAILED')) errors.push(m.text());
  });
  await page.addInitScript(injectBridge, scenario);
  await page.goto(base);
  return { page, errors };
}

describe('built page', () => {
  test('is one module script and one stylesheet, without inline script', () => {
    expect(readdirSync(outDir).sort()).toEqual(['app.css', 'app.js', 'index.html']);
    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html.match(/<script\b[^>]*>/g)).toEqual(['<script type="module" crossorigin src="./app.js">']);
    expect(html).not.toMatch(/<script\b[^>]*>[^<]/);
    expect(html.match(/<link\b[^>]*>/g)).toEqual(['<link rel="stylesheet" crossorigin href="./app.css">']);
    expect(html).toContain('<html lang="de">');
    expect(html).toContain('<div id="app"></div>');
  });

  test('starts in German with the offline state, under the policy, without errors', async () => {
    const { page, errors } = await openPage({ status: { state: 'notRunning', retryInMs: 4000 }, collection: COLLECTION });
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client nicht gestartet');
    expect(await page.locator('.offline h2').textContent()).toBe('League Client nicht gefunden');
    expect(await page.locator('footer').textContent()).toContain('Fan project');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('de');
    // The page scrolls inside its shell; the document never does.
    expect(await page.evaluate(() => getComputedStyle(document.body).overflow)).toBe('hidden');
    // The theme reached the page from the external stylesheet.
    expect(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--gold').trim())).toBe('#d4ad62');
    await page.screenshot({ path: join(RESULTS, 'offline-de.png') });
    expect(await page.evaluate(() => (window as unknown as { __test: { violations: string[] } }).__test.violations)).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  }, 30_000);

  test('shows the connected player after "status-changed", then switches to English and keeps it', async () => {
    const { page, errors } = await openPage({ status: { state: 'starting' }, collection: COLLECTION }, 'en-GB');
    // The stored choice is absent and the browser is English, so the page starts in English.
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Looking for the League client…');
    await page.getByRole('radio', { name: 'DE' }).click();
    await page.evaluate((s) => (window as unknown as { __test: { emit: (e: string, p: unknown) => void } }).__test.emit('status-changed', s), CONNECTED);

    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client verbunden');
    await expect.poll(() => page.locator('.status .detail').textContent()).toBe('gerade eben synchronisiert');
    expect(await page.locator('.status .who').textContent()).toBe('· Kitsune#EUW');
    expect(await page.locator('.avatar').getAttribute('title')).toBe('Kitsune#EUW · Level 412');
    await expect.poll(() => page.locator('.avatar .letter').textContent()).toBe('K');
    await expect.poll(() => page.locator('img.hero').count()).toBe(1);
    expect(await page.locator('.credit').textContent()).toBe('Spirit Blossom Ahri');
    await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Profil' }).click();
    expect(await page.getByRole('navigation', { name: 'Profil' }).getByRole('button').allTextContents()).toEqual(['Icons', 'Banner']);
    await page.screenshot({ path: join(RESULTS, 'connected-de.png') });

    await page.getByRole('radio', { name: 'EN' }).click();
    await expect.poll(() => page.locator('.state-text').textContent()).toBe('Client connected');
    await page.reload();
    await expect.poll(() => page.locator('h1').textContent()).toBe('My Collection');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    await page.screenshot({ path: join(RESULTS, 'starting-en.png') });
    expect(errors).toEqual([]);
    await page.context().close();
  }, 30_000);
});
