// End-to-end tests of the desktop shell through WebKitWebDriver (Node 20, no packages).
//   node e2e.mjs /path/to/webview_e2e_app
// The program gets its own HOME and XDG folders; a loopback HTTP server provides an image the
// policy allows, and the same image under a host name the policy does not name.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import {
  checks,
  openSession as startSession,
  PATIENCE_MS,
  privateHome,
  skipWithoutDisplay,
  sleep,
  startDriver,
  waitFor,
} from '../e2e_support/webdriver.mjs';

const binary = process.argv[2];
skipWithoutDisplay();

// A 1x1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
const images = createServer((req, res) => {
  res.writeHead(200, { 'content-type': 'image/png' });
  res.end(PNG);
});
await new Promise((r) => images.listen(0, '127.0.0.1', r));
const imagePort = images.address().port;

const { home, env: homeEnv, remove } = privateHome('lt-e2e-');
const env = {
  ...homeEnv,
  LT_E2E_IMAGE_ORIGIN: `http://127.0.0.1:${imagePort}`,
};

let driver;
let wd;

async function openSession() {
  const page = await startSession(wd, binary);
  await waitFor(() => page.exec('return document.getElementById("state")?.textContent === "ready"'));
  return page;
}

// Settles a call: {ok, value} or {ok: false, error, type}.
const settle = (cmd, args) => `
  try { return { ok: true, value: await T.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args ?? {})}) }; }
  catch (e) { return { ok: false, error: e, type: typeof e }; }`;

const { check, fail, finish } = checks();

try {
  driver = await startDriver(env);
  ({ wd } = driver);
  let page = await openSession();

  await check('a command answers', async () => {
    assert.deepEqual(await page.run(settle('add', { a: 40, b: 2 })), { ok: true, value: 42 });
    assert.deepEqual(await page.run(settle('greet', { lang: 'de' })), { ok: true, value: 'Hallo' });
  });

  await check('a large answer that comes again is the value the page already holds', async () => {
    const r = await page.run(`
      const a = await T.invoke('rows', { n: 1 });
      const b = await T.invoke('rows', { n: 1 });
      const c = await T.invoke('rows', { n: 2 });
      const [d, e] = await Promise.all([T.invoke('rows', { n: 3 }), T.invoke('rows', { n: 3 })]);
      return { same: a === b, other: a === c, together: d === e, rows: [a.rows.length, c.n, c.rows[1].id, d.n] };`);
    assert.deepEqual(r, { same: true, other: false, together: true, rows: [4000, 2, 2, 3] });
  });

  await check('argument errors reject with the exact text', async () => {
    assert.deepEqual(await page.run(settle('add', { a: 1 })), {
      ok: false,
      type: 'string',
      error: 'invalid args `b` for command `add`: command add missing required key b',
    });
    assert.deepEqual(await page.run(settle('greet', { lang: 'fr' })), {
      ok: false,
      type: 'string',
      error: 'invalid args `lang` for command `greet`: unknown variant `fr`, expected `de` or `en`',
    });
  });

  await check('an argument nested 100,000 levels deep is rejected as malformed', async () => {
    const r = await page.run(`
      let v = 0;
      for (let i = 0; i < 100000; i++) v = [v];
      try { return { ok: true, value: await T.invoke('add', { a: v, b: 1 }) }; }
      catch (e) { return { ok: false, error: e, type: typeof e }; }`);
    assert.deepEqual(r, { ok: false, error: 'malformed command call', type: 'string' });
  });

  // Figures for the report, not targets: one round trip, and 1000 calls in flight at once.
  const figures = await page.run(`
    const t0 = performance.now();
    for (let i = 0; i < 200; i++) await T.invoke('add', { a: i, b: 1 });
    const t1 = performance.now();
    await Promise.all(Array.from({ length: 1000 }, (_, i) => T.invoke('add', { a: i, b: 1 })));
    const t2 = performance.now();
    return { roundTripMs: (t1 - t0) / 200, thousandParallelMs: t2 - t1 };`);
  console.log(
    `bridge: ${figures.roundTripMs.toFixed(2)} ms per round trip, 1000 parallel calls in ${figures.thousandParallelMs.toFixed(0)} ms`,
  );

  await check('an unknown command rejects', async () => {
    assert.deepEqual(await page.run(settle('Add', {})), { ok: false, type: 'string', error: 'Command Add not found' });
  });

  await check('the window and the web view show the page background, not white, where the page paints none', async () => {
    // The program's background from its first frame on; the test page has none of its own.
    const wanted = { ok: true, value: { view: '#030e15ff', pixel: '#030e15' } };
    let last;
    await waitFor(
      async () => {
        last = await page.run(settle('window_colours'));
        return last.ok && last.value.pixel !== '#000000'; // black: nothing drawn yet
      },
      PATIENCE_MS,
      'the window to be drawn',
    ).catch(() => {});
    assert.deepEqual(last, wanted);
  });

  // A window out of sight must tell the page so, or its animations and timers go on painting
  // for nobody. Each change in turn, from the state the one before left.
  await check('the page is hidden while its window is minimized or hidden, and shown again after', async () => {
    await page.exec(`window.__seen = [];
      document.addEventListener('visibilitychange', () => window.__seen.push(document.visibilityState));
      return null`);
    const table = [
      ['minimize', 'hidden'],
      ['restore', 'visible'],
      ['hide', 'hidden'],
      ['show', 'visible'],
    ];
    for (const [change, state] of table) {
      assert.deepEqual(await page.run(settle('window_state', { change })), { ok: true, value: null }, change);
      await waitFor(
        async () => (await page.exec('return document.visibilityState')) === state,
        PATIENCE_MS,
        `the page ${state} after ${change}`,
      );
    }
    assert.deepEqual(await page.exec('return window.__seen'), ['hidden', 'visible', 'hidden', 'visible']);
  });

  await check('an event reaches a listener', async () => {
    const got = await page.run(`
      const seen = [];
      let arrived;
      const done = new Promise((r) => (arrived = r));
      const handler = T.transformCallback((e) => { seen.push(e); arrived(); });
      const eventId = await T.invoke('plugin:event|listen', { event: 'ping', target: { kind: 'Any' }, handler });
      await T.invoke('emit_ping', { payload: { n: 7, text: 'Grüße' } });
      await done;
      await T.invoke('plugin:event|unlisten', { event: 'ping', eventId });
      return { eventId, seen };`);
    assert.equal(typeof got.eventId, 'number');
    assert.deepEqual(got.seen, [{ event: 'ping', id: got.eventId, payload: { n: 7, text: 'Grüße' } }]);
  });

  await check('inline script is blocked by the policy', async () => {
    const r = await page.exec(`return { app: window.__appRan === true, inline: window.__inlineRan === true,
      dynamic: window.__dynamicInlineRan === true, violations: window.__violations }`);
    assert.equal(r.app, true, 'the page script runs');
    assert.equal(r.inline, false, 'inline script ran');
    assert.equal(r.dynamic, false, 'dynamically added inline script ran');
    assert.ok(
      r.violations.some((v) => v.directive.startsWith('script-src')),
      JSON.stringify(r.violations),
    );
  });

  await check('an image from a host outside the policy is blocked', async () => {
    const allowed = await page.run(`return await loadImage('http://127.0.0.1:${imagePort}/a.png')`);
    const other = await page.run(`return await loadImage('http://localhost:${imagePort}/b.png')`);
    assert.equal(allowed, 'loaded');
    assert.equal(other, 'blocked');
    const violations = await page.exec('return window.__violations');
    assert.ok(
      violations.some((v) => v.directive === 'img-src' && v.blocked.includes('localhost')),
      JSON.stringify(violations),
    );
  });

  await check('platform commands outside the provided set are refused', async () => {
    const table = [
      ['plugin:window|set_size', 'Command plugin:window|set_size not allowed'],
      ['plugin:opener|open_url', 'Command plugin:opener|open_url not allowed'],
      ['plugin:process|exit', 'Command plugin:process|exit not allowed'],
      ['plugin:window|title', 'Command plugin:window|title not found'],
    ];
    for (const [cmd, text] of table) {
      assert.deepEqual(await page.run(settle(cmd, {})), { ok: false, type: 'string', error: text }, cmd);
    }
  });

  await check('navigation away from the app is refused', async () => {
    await page.exec('window.location.href = "https://example.invalid/"; return null');
    await sleep(500);
    assert.equal(await page.exec('return location.origin + location.pathname'), 'trovanta://localhost/index.html');
  });

  await check('localStorage survives a restart of the program', async () => {
    await page.exec('localStorage.setItem("lang", "en"); return null');
    await page.close();
    page = undefined;
    page = await openSession();
    assert.equal(await page.exec('return localStorage.getItem("lang")'), 'en');
  });

  if (page) await page.close().catch(() => {});

  // Without WebDriver: the program as the user runs it.
  const runAlone = (extraEnv) =>
    new Promise((resolve) => {
      const child = spawn(binary, [], { env: { ...env, ...extraEnv }, stdio: 'ignore' });
      const timer = setTimeout(() => child.kill('SIGKILL'), PATIENCE_MS);
      child.on('exit', (code, signal) => {
        clearTimeout(timer);
        resolve({ code, signal });
      });
    });

  await check('closing the window ends the program with exit code 0 while a task runs', async () => {
    assert.deepEqual(await runAlone({ LT_E2E_CLOSE_AFTER_MS: '500' }), { code: 0, signal: null });
  });

  await check('the process plugin restarts the program', async () => {
    const marker = join(home, 'starts.txt');
    const exit = await runAlone({ LT_E2E_RESTART: '1', LT_E2E_CLOSE_AFTER_MS: '500', LT_E2E_MARKER: marker });
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.equal(readFileSync(marker, 'utf8'), 'started\nstarted\n');
  });
} catch (e) {
  fail('session', e);
} finally {
  driver?.stop();
  images.close();
  await remove();
}

finish(driver ? driver.log() : '');
