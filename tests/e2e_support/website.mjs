// The fake website for end-to-end tests (Node 20, no packages): tools/fake_website as a child
// process on a loopback port with a test root written to `caFile`, and a link secret and tokens
// made for this run, so that a test can look for them wherever the program may have left them;
// `delayMs` holds every answer back that long. `requests` holds what it was asked, one {method,
// path, status, authorization, body} per request in order; `setIcon()` tells it that the player
// has selected the link challenge's icon; `stop()` ends it.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { createInterface } from 'node:readline';
import { PATIENCE_MS, waitFor } from './webdriver.mjs';

export async function startFakeWebsite(binary, caFile, { delayMs = 0 } = {}) {
  const made = (what) => `e2e-${what}-${randomBytes(12).toString('hex')}`;
  const secrets = { secret: made('link-secret'), accessToken: made('access'), refreshToken: made('refresh') };
  const child = spawn(
    binary,
    [
      `--write-ca=${caFile}`,
      `--secret=${secrets.secret}`,
      `--access-token=${secrets.accessToken}`,
      `--refresh-token=${secrets.refreshToken}`,
      `--delay-ms=${delayMs}`,
    ],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  let port;
  const requests = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    if (port === undefined) port = Number(line);
    else requests.push(JSON.parse(line));
  });
  let exitCode;
  const gone = new Promise((r) => child.on('exit', (code) => r((exitCode = code))));
  await waitFor(async () => port !== undefined || exitCode !== undefined, PATIENCE_MS, 'the fake website');
  if (port === undefined) throw new Error(`the fake website ended before it listened (exit code ${exitCode})`);
  return {
    baseUrl: `https://127.0.0.1:${port}`,
    ...secrets,
    requests,
    // The requests to `path`, in order.
    sent: (path) => requests.filter((r) => r.path === path),
    setIcon: () => child.stdin.write('icon-set\n'),
    stop: async () => {
      child.stdin.end();
      await gone;
    },
  };
}
