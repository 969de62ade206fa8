// The website link end to end (Node 20, no packages):
//   node website_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --website FAKE_WEBSITE --fixtures ACCOUNT_DIR
// The test build runs in its real window under WebKitWebDriver with its own HOME against the fake
// League client and the fake website; its credential record goes to the session's Secret
// Service. Through the page's command bridge: link_start, the fake website sees the icon change,
// link_verify, account_status shows the link, upload_snapshot answers the trust level,
// open_website("profile") hands the profile address to the system's opener (a recorder
// registered as the private home's https handler), unlink_account, account_status shows no link.
// Afterwards neither the program's output nor any file it wrote holds a token or the link
// secret. Every wait is for a condition, with limits far above what a slow machine needs.
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, openSession, pathArg, skipWithoutDisplay, startDriver, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, stopFake } from '../e2e_support/league.mjs';
import { startFakeWebsite } from '../e2e_support/website.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

const PATIENCE = 180000;
const summoner = JSON.parse(readFileSync(join(fixtures, 'current-summoner.json'), 'utf8'));
const riotId = `${summoner.gameName}#${summoner.tagLine}`;

const { home, caFile, env, remove, leagueDir } = await programHome('lt-website-e2e-');
const webCaFile = join(home, 'website-root.pem');
env.LT_TEST_WEB_ROOT_PEM = webCaFile;
// Temporary files the program makes land in its home too, where the scan below finds them.
env.TMPDIR = join(home, 'tmp');
mkdirSync(env.TMPDIR);

// The system's opener for https addresses: a recorder that appends each address to a file.
const opened = join(home, 'opened-urls.txt');
const recorder = join(home, 'record-url.sh');
writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
chmodSync(recorder, 0o755);
mkdirSync(join(home, 'data', 'applications'), { recursive: true });
writeFileSync(
  join(home, 'data', 'applications', 'lt-record-url.desktop'),
  `[Desktop Entry]\nType=Application\nName=Record URL\nExec=${recorder} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
);
writeFileSync(join(home, 'config', 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=lt-record-url.desktop\n');

const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });
const { check, fail, finish } = checks();
let fake;
let website;
let driver;
let session;
try {
  website = await startFakeWebsite(pathArg('--website'), webCaFile);
  const base = website.baseUrl;
  const profileUrl = `${base}/u/e2e-player`;
  env.LT_TEST_WEBSITE_BASE_URL = base;
  fake = await startFake();
  driver = await startDriver(env);
  session = await openSession(driver.wd, program);
  // The answer travels as JSON text: WebDriver's own transfer of an object does not keep the
  // order of its members.
  const invoke = (name, args) =>
    session
      .run(`return JSON.stringify(await T.invoke(${JSON.stringify(name)}, ${JSON.stringify(args ?? {})}));`)
      .then((text) => (text == null ? null : JSON.parse(text)));
  const failure = (name, args) =>
    invoke(name, args).then(
      (v) => {
        throw new Error(`${name} answered ${JSON.stringify(v)}`);
      },
      (e) => e.message,
    );

  await check('before linking, the account status shows no link and verify has nothing to check', async () => {
    await waitFor(async () => (await invoke('get_status')).state === 'connected', PATIENCE, 'connected');
    await invoke('set_language', { lang: 'en' });
    assert.deepEqual(await invoke('account_status', { online: true }), {
      linked: false,
      riotId: null,
      profileUrl: null,
      lastUpload: null,
      visibility: null,
      pending: null,
      website: base,
    });
    assert.match(await failure('link_verify'), /No link in progress\.$/);
    assert.match(await failure('open_website', { target: 'profile' }), /No account linked yet$/);
  });

  await check('link_start shows the challenge without its secret; verify says not yet', async () => {
    const challenge = await invoke('link_start');
    assert.deepEqual(Object.keys(challenge), ['iconId', 'iconName', 'expiresAt', 'riotId']);
    assert.deepEqual([challenge.iconId, challenge.iconName, challenge.riotId], [29, { de: 'Blauer Pinguin', en: 'Blue Penguin' }, riotId]);
    const status = await invoke('account_status', { online: false });
    assert.equal(status.linked, false);
    assert.deepEqual(status.pending, challenge);
    assert.deepEqual(await invoke('link_verify'), { linked: false, iconId: 29, currentIconId: summoner.profileIconId, profileUrl: null });
  });

  await check('once the icon changed, verify links the account and the status shows it', async () => {
    website.setIcon();
    assert.deepEqual(await invoke('link_verify'), { linked: true, iconId: null, currentIconId: null, profileUrl });
    assert.deepEqual(await invoke('account_status', { online: true }), {
      linked: true,
      riotId,
      profileUrl,
      lastUpload: null,
      visibility: 'public',
      pending: null,
      website: base,
    });
  });

  await check('upload_snapshot answers the trust level and the website counts the items', async () => {
    const result = await invoke('upload_snapshot');
    const [upload] = website.sent('/api/v1/snapshots');
    assert.ok(upload.body.items.length > 100, `${upload.body.items.length} items`);
    assert.deepEqual(result, {
      snapshotId: 'snapshot-1',
      trustLevel: 'plausible',
      items: upload.body.items.length,
      warnings: ['evidence_unchecked'],
      profileUrl,
    });
    const status = await invoke('account_status', { online: true });
    assert.match(status.lastUpload ?? '', /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/);
  });

  await check('open_website("profile") hands the profile address to the system opener', async () => {
    assert.equal(await invoke('open_website', { target: 'profile' }), null);
    // The recorder's shell creates the file before it writes the line: wait for a whole line, since
    // an empty list would already count as found.
    const lines = await waitFor(
      () => {
        const text = existsSync(opened) ? readFileSync(opened, 'utf8') : '';
        return text.endsWith('\n') && text.split('\n').filter(Boolean);
      },
      PATIENCE,
      'the opened address',
    );
    assert.deepEqual(lines, [profileUrl]);
  });

  await check('unlink_account removes the link; the status shows none and upload is refused', async () => {
    assert.equal(await invoke('unlink_account'), null);
    const status = await invoke('account_status', { online: true });
    assert.equal(status.linked, false);
    assert.equal(status.profileUrl, null);
    assert.equal(await failure('upload_snapshot'), 'No account linked yet.');
  });

  await check('the website saw the link, the upload and the status requests in that order', async () => {
    const seen = website.requests.map((r) => `${r.method} ${r.path} ${r.status}`);
    const order = [
      'POST /api/v1/link/start 200',
      'POST /api/v1/link/verify 200',
      'GET /api/v1/me 200',
      'POST /api/v1/upload/challenge 200',
      'POST /api/v1/snapshots 200',
    ];
    let at = -1;
    for (const line of order) {
      const next = seen.indexOf(line, at + 1);
      assert.ok(next > at, `${line} after the earlier steps in ${JSON.stringify(seen)}`);
      at = next;
    }
    assert.ok(
      website.requests.every((r) => r.status === 200),
      JSON.stringify(seen),
    );
  });
} catch (e) {
  fail('the test ran to its end', e);
} finally {
  await session?.close().catch(() => {});
  driver?.stop();
  if (fake) await stopFake(fake);
  await website?.stop();
}

// Every file under the program's home (its settings, WebKit's caches and data, its temporary
// files) and under the session's runtime folder, and everything the program printed: no token
// and no link secret. The test's own files (the recorder, its registration, the test roots) hold
// none either, so nothing is left out. The Secret Service keeps the record in its own files,
// outside both folders, by design; its sockets are not files.
await check('no token or link secret in any file the program wrote or in its output', async () => {
  const secrets = website ? [website.secret, website.accessToken, website.refreshToken] : [];
  assert.equal(secrets.length, 3, 'the fake website ran');
  const hits = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      const info = statSync(path, { throwIfNoEntry: false });
      if (!info) continue;
      if (info.isDirectory()) walk(path);
      else if (info.isFile()) {
        const bytes = readFileSync(path);
        for (const s of secrets) if (bytes.includes(s)) hits.push(`${path}: ${s.slice(0, 16)}…`);
      }
    }
  };
  walk(home);
  if (process.env.XDG_RUNTIME_DIR && existsSync(process.env.XDG_RUNTIME_DIR)) walk(process.env.XDG_RUNTIME_DIR);
  const output = driver?.log() ?? '';
  for (const s of secrets) if (output.includes(s)) hits.push(`program output: ${s.slice(0, 16)}…`);
  assert.deepEqual(hits, []);
});

await remove();
finish(driver?.log() ?? '');
