// The fake League client for end-to-end tests (Node 20, no packages): a free loopback port, and
// the fake started as a process named LeagueClientUx.exe, so discovery finds it like the real
// client, serving one account folder over HTTPS with a test root written to `caFile`.

import { spawn } from 'node:child_process';
import { symlinkSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { freePort, openSession, PATIENCE_MS, privateHome, startDriver, waitFor } from './webdriver.mjs';

// Links the fake's binary as `dir`/LeagueClientUx.exe and returns a starter: each call starts
// the fake on a fresh port, serving `fixtures` or the account folder it is given, with the
// fake's flags `more` (such as `--hold=PATH`), and resolves with the child process once it
// listens.
export function fakeLeagueClient({ binary, dir, fixtures, caFile, more = [] }) {
  const uxPath = join(dir, 'LeagueClientUx.exe');
  symlinkSync(binary, uxPath);
  return async function start(account = fixtures) {
    const port = await freePort();
    const child = spawn(
      uxPath,
      [`--fixtures=${account}`, `--write-ca=${caFile}`, `--app-port=${port}`, '--remoting-auth-token=e2e-token', '--no-lockfile', ...more],
      { stdio: ['ignore', 'pipe', 'inherit'] },
    );
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    await waitFor(async () => out.includes('\n'), PATIENCE_MS, 'the fake League client');
    assert.equal(out.trim(), String(port));
    return child;
  };
}

export async function stopFake(child) {
  const gone = new Promise((r) => child.on('exit', r));
  child.kill('SIGTERM');
  await gone;
}

// A private home for the program under test (HOME and XDG folders, a folder for the fake client)
// and the environment that points the test build at the fake's root and keeps the website and
// the names mirror on a loopback port nobody listens on. `remove()` deletes the folder once
// WebKit's helper processes have let go of it.
export async function programHome(prefix) {
  const { home, env: homeEnv, remove } = privateHome(prefix, ['league']);
  const caFile = join(home, 'league-root.pem');
  const dead = await freePort();
  const env = {
    ...homeEnv,
    LT_TEST_LCU_ROOT_PEM: caFile,
    LT_TEST_WEBSITE_BASE_URL: `https://127.0.0.1:${dead}`,
    LT_TEST_MIRROR_ORIGIN: `https://127.0.0.1:${dead}`,
  };
  return { home, caFile, env, remove, leagueDir: join(home, 'league') };
}

// One run of `program` in its window against the fake League client: starts the fake
// (`startFake`), then `prepare()` when given (another fake the program needs, set into `env`),
// WebKitWebDriver with `env` and a session of the program, and runs `body({ page, wd, stopFake })`;
// `stopFake()` stops the fake client before the end (to see the program without it). What fails
// outside a check is recorded through `fail` as the check "session". At the end the session,
// the fake client, what `cleanup()` stops, the driver and the home folder (`remove`) go, in that
// order. Returns what the driver printed, for `finish`.
export async function runLeagueSession({ program, startFake, env, remove, fail, prepare, cleanup }, body) {
  let fake;
  let driver;
  try {
    fake = await startFake();
    await prepare?.();
    driver = await startDriver(env);
    const { wd } = driver;
    const page = await openSession(wd, program);
    await body({
      page,
      wd,
      stopFake: async () => {
        await stopFake(fake);
        fake = undefined;
      },
    });
    await wd('DELETE', `/session/${page.sid}`).catch(() => {});
  } catch (e) {
    fail('session', e);
  } finally {
    if (fake) await stopFake(fake).catch(() => {});
    await cleanup?.();
    driver?.stop();
    await remove();
  }
  return driver ? driver.log() : '';
}
