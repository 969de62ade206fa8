// The fake League client for end-to-end tests (Node 20, no packages): a free loopback port, and
// the fake started as a process named LeagueClientUx.exe, so discovery finds it like the real
// client, serving one account folder over HTTPS with a test root written to `caFile`.

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdirSync, mkdtempSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { PATIENCE_MS, removeTree, waitFor } from './webdriver.mjs';

export const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// Links the fake's binary as `dir`/LeagueClientUx.exe and returns a starter: each call starts
// the fake on a fresh port, serving `fixtures` or the account folder it is given, and resolves
// with the child process once it listens.
export function fakeLeagueClient({ binary, dir, fixtures, caFile }) {
  const uxPath = join(dir, 'LeagueClientUx.exe');
  symlinkSync(binary, uxPath);
  return async function start(account = fixtures) {
    const port = await freePort();
    const child = spawn(uxPath, [`--fixtures=${account}`, `--write-ca=${caFile}`, `--app-port=${port}`,
      '--remoting-auth-token=e2e-token', '--no-lockfile'], { stdio: ['ignore', 'pipe', 'inherit'] });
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
  const home = mkdtempSync(join(tmpdir(), prefix));
  for (const d of ['data', 'cache', 'config', 'league']) mkdirSync(join(home, d));
  const caFile = join(home, 'league-root.pem');
  const dead = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    LT_TEST_LCU_ROOT_PEM: caFile,
    LT_TEST_WEBSITE_BASE_URL: `https://127.0.0.1:${dead}`,
    LT_TEST_MIRROR_ORIGIN: `https://127.0.0.1:${dead}`,
  };
  return { home, caFile, env, remove: () => removeTree(home), leagueDir: join(home, 'league') };
}
