// The fake League client for end-to-end tests (Node 20, no packages): a free loopback port, and
// the fake started as a process named LeagueClientUx.exe, so discovery finds it like the real
// client, serving one account folder over HTTPS with a test root written to `caFile`.

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { symlinkSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { waitFor } from './webdriver.mjs';

export const freePort = () =>
  new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// Links the fake's binary as `dir`/LeagueClientUx.exe and returns a starter: each call starts
// the fake on a fresh port and resolves with the child process once it listens.
export function fakeLeagueClient({ binary, dir, fixtures, caFile }) {
  const uxPath = join(dir, 'LeagueClientUx.exe');
  symlinkSync(binary, uxPath);
  return async function start() {
    const port = await freePort();
    const child = spawn(uxPath, [`--fixtures=${fixtures}`, `--write-ca=${caFile}`, `--app-port=${port}`,
      '--remoting-auth-token=e2e-token', '--no-lockfile'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    await waitFor(async () => out.includes('\n'), 30000, 'the fake League client');
    assert.equal(out.trim(), String(port));
    return child;
  };
}

export async function stopFake(child) {
  const gone = new Promise((r) => child.on('exit', r));
  child.kill('SIGTERM');
  await gone;
}
