// What the end-to-end tests share (Node 20, no packages): a WebKitWebDriver process on a
// loopback port, a small WebDriver client, sessions that start a program in its real window,
// and named checks that are all run and reported together.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// Exits with ctest's "skipped" code when there is no X display to open a window on.
export function skipWithoutDisplay() {
  if (!process.env.DISPLAY) {
    console.log('no X display: skipped');
    process.exit(77);
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How long to wait for anything that takes a second or two on a quiet machine: starting a
// program in its window, a page, a command. Only a broken program waits this long; a slow,
// busy or small machine never does.
export const PATIENCE_MS = 120000;

// The absolute path given after `name` on the command line; missing, it throws.
export function pathArg(name) {
  const i = process.argv.indexOf(name);
  if (i < 0 || !process.argv[i + 1]) throw new Error(`missing ${name}`);
  return resolve(process.argv[i + 1]);
}

// A loopback port that was free a moment ago.
export const freePort = () =>
  new Promise((done) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });

// Removes a test's folder; WebKit's helper processes may still be writing their caches for a
// moment after the program ends.
export async function removeTree(dir) {
  await sleep(500);
  for (let i = 0; i < 10; i++) {
    try {
      rmSync(dir, { recursive: true, force: true });
      return;
    } catch {
      await sleep(300);
    }
  }
}

// A home of its own for a program that WebKitWebDriver starts: a new temporary folder named
// after `prefix` with the XDG data, cache and config folders (and the folders `more` names) in
// it, and the environment that gives the program that home (the driver passes it on). `remove()`
// deletes the folder once WebKit's helper processes have let go of it.
export function privateHome(prefix, more = []) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const d of ['data', 'cache', 'config', ...more]) mkdirSync(join(home, d));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
  };
  return { home, env, remove: () => removeTree(home) };
}

// Polls `fn` until it returns something truthy (a throw counts as not yet) and returns that.
export async function waitFor(fn, ms = PATIENCE_MS, what = 'condition') {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
      last = v;
    } catch (e) {
      last = e.message;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await sleep(50);
  }
}

// Starts WebKitWebDriver with `env` (the programs it starts inherit it) and waits until it is
// ready. `wd(method, path, body)` sends one WebDriver command and returns its value, throwing
// the WebDriver error; `log()` is what the driver printed; `stop()` ends it. The port is one that
// was free a moment ago; when something else took it first, the driver cannot listen and ends,
// and it is started again on another.
export async function startDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let driverLog = '';
    let ended = false;
    driver.stdout.on('data', (d) => (driverLog += d));
    driver.stderr.on('data', (d) => (driverLog += d));
    driver.on('exit', () => (ended = true));

    async function wd(method, path, body) {
      const r = await fetch(base + path, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(PATIENCE_MS),
      });
      const j = await r.json();
      if (j.value && j.value.error) throw new Error(`${method} ${path}: ${j.value.error} ${j.value.message}`);
      return j.value;
    }

    const stop = () => driver.kill();
    let state;
    try {
      state = await waitFor(() => (ended ? 'ended' : wd('GET', '/status').then((s) => s.ready && 'ready')), PATIENCE_MS, 'WebKitWebDriver');
    } catch (e) {
      stop();
      e.message += `\n${driverLog.slice(-4000)}`;
      throw e;
    }
    if (state === 'ready') return { wd, log: () => driverLog, stop };
    if (attempt === 5) throw new Error(`WebKitWebDriver ended before it was ready, five times:\n${driverLog.slice(-4000)}`);
  }
}

// Starts `binary` (with --automation) in a new session. `exec(script, ...args)` runs a script
// synchronously; `run(body)` runs `body` as an async function's text with `T` =
// window.__TROVANTA__ and returns its value, throwing what it throws; `text(css)` is the first
// match's text content, or null; `click(scope, label, ms)` clicks the enabled button under `scope`
// whose text is exactly `label` once there is one, waiting up to `ms`; `close()` ends the session.
export async function openSession(wd, binary) {
  const s = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
        timeouts: { script: PATIENCE_MS, pageLoad: PATIENCE_MS },
      },
    },
  });
  const sid = s.sessionId;
  const exec = (script, ...args) => wd('POST', `/session/${sid}/execute/sync`, { script, args });
  const run = (body) =>
    wd('POST', `/session/${sid}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; const T = window.__TROVANTA__;
               (async () => { ${body} })().then((v) => done({ v }), (e) => done({ thrown: String(e) }));`,
      args: [],
    }).then((r) => {
      if ('thrown' in r) throw new Error(r.thrown);
      return r.v;
    });
  const text = (css) => exec(`return document.querySelector(arguments[0])?.textContent ?? null`, css);
  const click = (scope, label, ms) =>
    waitFor(
      () =>
        exec(
          `const b = [...document.querySelectorAll(arguments[0] + ' button')]
             .find((e) => e.textContent.trim() === arguments[1] && !e.disabled);
           b?.click(); return !!b;`,
          scope,
          label,
        ),
      ms,
      `an enabled button "${label}" in ${scope}`,
    );
  return { sid, exec, run, text, click, close: () => wd('DELETE', `/session/${sid}`) };
}

// Named checks: a failing one is recorded and the next still runs. `finish(log)` prints each
// outcome and, when any failed, `log` and exit code 1.
export function checks() {
  const results = [];
  async function check(name, fn) {
    try {
      await fn();
      results.push([name, 'ok']);
    } catch (e) {
      results.push([name, `FAILED: ${e.message}`]);
    }
  }
  function finish(log) {
    let failed = 0;
    for (const [name, outcome] of results) {
      console.log(`${outcome === 'ok' ? 'ok  ' : 'FAIL'} ${name}${outcome === 'ok' ? '' : ': ' + outcome}`);
      if (outcome !== 'ok') failed++;
    }
    if (failed) {
      console.log(log.slice(-4000));
      process.exit(1);
    }
  }
  return { check, fail: (name, e) => results.push([name, `FAILED: ${e.message}`]), finish };
}
