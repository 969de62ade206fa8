// What the headless Chromium checks share: the production build served from a loopback server
// under the program's content security policy, the browser, and a fake command bridge injected
// before the page's script runs, the way the desktop program injects its own. Screenshots land
// in test-results/.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type Page, type Route } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

export const ROOT = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
export const RESULTS = join(ROOT, 'test-results');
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
/** The community mirror's origin, as the page is built with it and the policy admits it. */
export const MIRROR_ORIGIN = 'https://raw.communitydragon.org';
const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

/** The status of a client connected for the typical account. */
export const TYPICAL_CONNECTED = {
  state: 'connected',
  port: 54321,
  source: { kind: 'processCommandLine' },
  summoner: { gameName: 'Trovador', tagLine: 'BR1', summonerLevel: 187, profileIconId: 23 },
};

/** A text with its runs of white space folded to one space, for comparing shown texts. */
export const squeeze = (s: string | null): string => (s ?? '').replace(/\s+/g, ' ').trim();

export interface Harness {
  /** The folder the page was built into. */
  outDir: string;
  /** The page's address on the loopback server. */
  base: string;
  browser: Browser;
  close(): Promise<void>;
}

/** Builds the page, serves it under the program's policy and starts Chromium (with `args` added). */
export async function startHarness(args: string[] = []): Promise<Harness> {
  const outDir = mkdtempSync(join(tmpdir(), 'lt-page-'));
  // The production build exactly as `npm run build` makes it, outside the test runner's settings.
  // Each test file builds into a folder of its own, so the builds of files that run side by
  // side may overlap: Vite's one-build-per-project lock is bypassed.
  const env = Object.fromEntries(Object.entries(process.env).filter(([k]) => !k.startsWith('VITEST') && k !== 'NODE_ENV'));
  execFileSync(
    process.execPath,
    [join(ROOT, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--bypass-lock', '--logLevel', 'error'],
    {
      cwd: ROOT,
      env,
      stdio: 'inherit',
    },
  );

  // The program's policy: no inline script, the one script allowed by origin and digest.
  const digest = createHash('sha256')
    .update(readFileSync(join(outDir, 'app.js')))
    .digest('base64');
  const csp = [
    "default-src 'self'",
    `img-src 'self' data: ${MIRROR_ORIGIN} https://ddragon.leagueoflegends.com`,
    "style-src 'self' 'unsafe-inline'",
    'connect-src ipc: http://ipc.localhost',
    `script-src 'self' 'sha256-${digest}'`,
  ].join('; ');

  const server: Server = createServer((req, res) => {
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
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;

  const browser = await chromium.launch({ executablePath: CHROMIUM, args: [...FLAGS, ...args], headless: true });
  mkdirSync(RESULTS, { recursive: true });
  return {
    outDir,
    base,
    browser,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

/** Starts the harness before a file's tests and closes it after them; call the result for it. */
export function useHarness(): () => Harness {
  let h: Harness | undefined;
  beforeAll(async () => {
    h = await startHarness();
  });
  afterAll(async () => {
    await h?.close();
  });
  return () => {
    if (!h) throw new Error('the browser harness did not start');
    return h;
  };
}

/** How the fake bridge answers one command: a value, a rejection text, or held until settled. */
export type Answer = { value: unknown } | { reject: string } | { hold: true };

export interface Scenario {
  status: unknown;
  collection?: unknown;
  /** Answers beyond the start-up commands, by command name; they may replace those too. */
  answers?: Record<string, Answer>;
}

/** Runs in the page before its script: the bridge object, plus hooks for the test. */
function injectBridge(scenario: Scenario): void {
  type Held = { resolve: (v: unknown) => void; reject: (e: unknown) => void; args: unknown };
  const w = window as unknown as Record<string, unknown>;
  const callbacks = new Map<number, { fn: (v: unknown) => void; once: boolean }>();
  const subs = new Map<number, { event: string; handler: number }>();
  const calls: { cmd: string; args: unknown }[] = [];
  const violations: string[] = [];
  const held = new Map<string, Held[]>();
  let nextId = 1;
  document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  const answers: Record<string, Answer> = {
    app_info: { value: { version: '0.5.2', disclaimer: 'Fan project. Not endorsed by the game maker.' } },
    get_status: { value: scenario.status },
    set_language: { value: null },
    get_collection: { value: scenario.collection ?? null },
    localized_names: { value: { locale: 'x', skins: {}, icons: {}, champions: {}, cosmetics: {} } },
    ...scenario.answers,
  };
  const runCallback = (id: number, value: unknown) => {
    const cb = callbacks.get(id);
    if (!cb) return;
    if (cb.once) callbacks.delete(id);
    cb.fn(value);
  };
  w.__TROVANTA__ = {
    invoke(cmd: string, args: Record<string, unknown> = {}) {
      calls.push({ cmd, args });
      if (cmd === 'plugin:event|listen') {
        const id = nextId++;
        subs.set(id, { event: String(args.event), handler: Number(args.handler) });
        return Promise.resolve(id);
      }
      if (cmd === 'plugin:event|unlisten') {
        subs.delete(Number(args.eventId));
        return Promise.resolve(null);
      }
      const answer = answers[cmd];
      if (!answer) return Promise.reject(`unknown command ${cmd}`);
      if ('reject' in answer) return Promise.reject(answer.reject);
      if ('hold' in answer) {
        return new Promise((resolve, reject) => {
          const list = held.get(cmd) ?? [];
          list.push({ resolve, reject, args });
          held.set(cmd, list);
        });
      }
      return Promise.resolve(answer.value);
    },
    transformCallback(fn: (v: unknown) => void, once = false) {
      const id = nextId++;
      callbacks.set(id, { fn, once });
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    runCallback,
  };
  w.__test = {
    calls,
    violations,
    emit(event: string, payload: unknown) {
      for (const [id, s] of subs) if (s.event === event) runCallback(s.handler, { event, id, payload });
    },
    answer(cmd: string, answer: Answer) {
      answers[cmd] = answer;
    },
    heldCount(cmd: string) {
      return held.get(cmd)?.length ?? 0;
    },
    // Settles the oldest held call of `cmd`.
    settle(cmd: string, outcome: { value: unknown } | { reject: string }) {
      const call = held.get(cmd)?.shift();
      if (!call) throw new Error(`no held call of ${cmd}`);
      if ('reject' in outcome) call.reject(outcome.reject);
      else call.resolve(outcome.value);
    },
    // Sends a message down the channel that the oldest held call of `cmd` passed as `arg`.
    channel(cmd: string, arg: string, message: unknown) {
      const call = held.get(cmd)?.[0];
      const ref = String((call?.args as Record<string, unknown> | undefined)?.[arg] ?? '');
      const match = /^__CHANNEL__:(\d+)$/.exec(ref);
      if (!match) throw new Error(`no channel in ${cmd}`);
      runCallback(Number(match[1]), message);
    },
  };
}

/** The page's side of the test hooks (see injectBridge). */
interface PageHooks {
  calls: { cmd: string; args: unknown }[];
  violations: string[];
  emit(event: string, payload: unknown): void;
  answer(cmd: string, answer: Answer): void;
  heldCount(cmd: string): number;
  settle(cmd: string, outcome: { value: unknown } | { reject: string }): void;
  channel(cmd: string, arg: string, message: unknown): void;
}

declare global {
  interface Window {
    __test: PageHooks;
  }
}

/** The test's side of the fake bridge's hooks. */
export function hooks(page: Page) {
  return {
    /** The arguments of every call of `cmd` so far. */
    calls: (cmd: string) => page.evaluate((c) => window.__test.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd),
    violations: () => page.evaluate(() => window.__test.violations),
    emit: (event: string, payload: unknown) => page.evaluate(([e, p]) => window.__test.emit(e, p), [event, payload] as const),
    answer: (cmd: string, answer: Answer) => page.evaluate(([c, a]) => window.__test.answer(c, a), [cmd, answer] as const),
    heldCount: (cmd: string) => page.evaluate((c) => window.__test.heldCount(c), cmd),
    settle: (cmd: string, outcome: { value: unknown } | { reject: string }) =>
      page.evaluate(([c, o]) => window.__test.settle(c, o), [cmd, outcome] as const),
    channel: (cmd: string, arg: string, message: unknown) =>
      page.evaluate(([c, a, m]) => window.__test.channel(c, a, m), [cmd, arg, message] as const),
  };
}

export type Hooks = ReturnType<typeof hooks>;

/**
 * Opens the page with the fake bridge in a fresh browser context. `errors` collects page errors
 * and console errors; the unreachable image hosts' failures are expected and left out.
 */
export async function openPage(
  h: Harness,
  scenario: Scenario,
  locale = 'de-DE',
  options: {
    now?: number;
    mirror?: (route: Route) => Promise<void>;
    reducedMotion?: 'reduce' | 'no-preference';
    /** Runs in the page before its script, after the fake bridge: a test's own watch on it. */
    init?: () => void;
  } = {},
): Promise<{ page: Page; errors: string[]; test: Hooks }> {
  // A fixed time zone, so dates and times read the same on every machine.
  const context = await h.browser.newContext({
    viewport: { width: 1280, height: 820 },
    locale,
    timezoneId: 'Europe/Berlin',
    reducedMotion: options.reducedMotion ?? 'no-preference',
  });
  // The image hosts are unreachable here; the page must cope without their pictures. A test may
  // answer the community mirror's requests itself (`mirror`).
  await context.route(/^https:/, (route) => route.abort());
  if (options.mirror) await context.route(`${MIRROR_ORIGIN}/**`, options.mirror);
  // Generous: a busy machine may take long to lay out or answer, and nothing here is timed.
  context.setDefaultTimeout(120_000);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().includes('net::ERR_FAILED')) errors.push(m.text());
  });
  // With `now`, the page's clock stands still at that instant; its timers still run.
  if (options.now !== undefined) await page.clock.setFixedTime(options.now);
  await page.addInitScript(injectBridge, scenario);
  if (options.init) await page.addInitScript(options.init);
  await page.goto(h.base);
  return { page, errors, test: hooks(page) };
}

/** The page in a screenshot under test-results/. */
export async function screenshot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: join(RESULTS, `${name}.png`), fullPage: false });
}

/**
 * The number of cards the page's collection grid shows. The grid makes only the cards near the
 * viewport, so this scrolls through it, from its top until its bottom is in view (short of the
 * load-more row, which would show more), and counts the grid places that held a card; then it
 * scrolls back. With `title`, it stops where a card of that title exists instead and stays there.
 */
export function shownCards(page: Page, title?: string): Promise<number> {
  return page.evaluate(async (wanted) => {
    const scroller = document.querySelector('.scroller')!;
    const grid = document.querySelector('main .grid');
    if (!grid) return 0;
    const keep = scroller.scrollTop;
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const style = getComputedStyle(grid);
    const places = new Set<string>();
    scroller.scrollTop += grid.getBoundingClientRect().top;
    await frame();
    for (;;) {
      const box = grid.getBoundingClientRect();
      for (const tile of grid.children) {
        if (wanted && tile.querySelector('.title')?.textContent === wanted) return places.size;
        const r = tile.getBoundingClientRect();
        const row = Math.round((r.top - box.top) / (r.height + parseFloat(style.rowGap)));
        const column = Math.round((r.left - box.left) / (r.width + parseFloat(style.columnGap)));
        places.add(`${row}:${column}`);
      }
      const rest = box.bottom - innerHeight;
      if (rest <= 1) break;
      scroller.scrollTop += Math.min(300, rest);
      await frame();
    }
    scroller.scrollTop = keep;
    await frame();
    return places.size;
  }, title);
}

/**
 * How two screenshots of the same size differ, decoded by the page itself: each pixel's largest
 * difference in any colour channel, the largest of them, their mean, and how many are above one
 * level.
 */
export async function pixelDifference(page: Page, a: Buffer, b: Buffer): Promise<{ most: number; mean: number; overOne: number }> {
  return page.evaluate(
    async ([first, second]: string[]) => {
      const pixels = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d')!;
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, image.width, image.height).data;
      };
      const x = await pixels(first!);
      const y = await pixels(second!);
      let most = 0;
      let sum = 0;
      let overOne = 0;
      for (let i = 0; i < x.length; i += 4) {
        let d = 0;
        for (let c = i; c < i + 3; c++) d = Math.max(d, Math.abs(x[c]! - y[c]!));
        most = Math.max(most, d);
        sum += d;
        if (d > 1) overOne++;
      }
      return { most, mean: sum / (x.length / 4), overOne };
    },
    [a.toString('base64'), b.toString('base64')],
  );
}
