// The self-update end to end (Node 20, no packages):
//   node update_e2e.mjs --program TESTBUILD --shipped PROGRAM --server FAKE_UPDATE_SERVER --version VERSION
// The test build runs in its real window under WebKitWebDriver, from a temporary copy and with
// its own HOME and XDG folders. VERSION is the build's own (the project's), so that a new version
// changes nothing here. A loopback update server offers the next minor version signed by a test
// key; the test build reads endpoint, key and trusted root from LT_TEST_UPDATE_* (the shipped
// program has no such code). The "new version" is a small script that notes how it was started,
// so the test sees the restart run the installed file.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { arch } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import {
  checks,
  freePort,
  openSession,
  PATIENCE_MS,
  pathArg,
  privateHome,
  skipWithoutDisplay,
  startDriver,
  waitFor,
} from '../e2e_support/webdriver.mjs';

const program = pathArg('--program');
const shipped = pathArg('--shipped');
const updateServer = pathArg('--server');
const versionAt = process.argv.indexOf('--version');
const version = versionAt < 0 ? '' : process.argv[versionAt + 1];
const [major, minor] = version.split('.').map(Number);
if (!/^\d+\.\d+\.\d+$/.test(version)) throw new Error('missing --version MAJOR.MINOR.PATCH');
const offered = `${major}.${minor + 1}.0`;
skipWithoutDisplay();

const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');
const { home, env: homeEnv, remove } = privateHome('lt-update-e2e-', ['bin']);
// The program the test runs and the install replaces: a copy, never the build's own binary.
const copy = join(home, 'bin', 'lol-trovanta-testbuild');
const builtHash = sha256(program);

// The offered version. Its size is even, so that holding the download at half shows 50 %.
const restarted = join(home, 'restarted');
const payload = join(home, 'new-program');
let script = '#!/bin/sh\n# The new version: notes its path and arguments.\nprintf "%s\\n" "$0" "$@" > "$LT_E2E_RESTARTED"\n';
if (script.length % 2) script += '\n';
writeFileSync(payload, script);

// WebKitWebDriver starts the program itself; this wrapper keeps its exit code for the test.
const wrapper = join(home, 'run-program.sh');
writeFileSync(wrapper, '#!/bin/sh\n"$LT_E2E_PROGRAM" "$@" 2>>"$LT_E2E_STDERR"\necho $? > "$LT_E2E_EXIT_FILE"\n');
chmodSync(wrapper, 0o755);

// Nothing leaves loopback: the website and the mirror point at a port nobody listens on.
const deadPort = await freePort();
const buildArch = { x64: 'x86_64', arm64: 'aarch64', ia32: 'i686', arm: 'armv7' }[arch()] ?? arch();

/** Starts the update server; `extra` are its further flags. */
async function startUpdateServer(name, extra) {
  const caFile = join(home, `${name}-root.pem`);
  const child = spawn(updateServer, ['--program', payload, '--version', offered, '--write-ca', caFile, ...extra], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await waitFor(() => out.split('\n').length > 3, PATIENCE_MS, 'the update server');
  const [port, endpoint, pubkey] = out.split('\n');
  assert.match(port, /^\d+$/);
  return {
    env: { LT_TEST_UPDATE_ENDPOINT: endpoint, LT_TEST_UPDATE_PUBKEY: pubkey, LT_TEST_UPDATE_ROOT_PEM: caFile },
    requests: () => out.split('\n').slice(3).filter(Boolean),
    release: () => child.stdin.write('release\n'),
    stop: () => child.stdin.end(),
  };
}

/** The program in its window, from a fresh copy of the test build, trusting `server`. */
async function startProgram(name, server) {
  copyFileSync(program, copy);
  chmodSync(copy, 0o755);
  const exitFile = join(home, `${name}-exit`);
  const driver = await startDriver({
    ...homeEnv,
    LT_TEST_WEBSITE_BASE_URL: `https://127.0.0.1:${deadPort}`,
    LT_TEST_MIRROR_ORIGIN: `https://127.0.0.1:${deadPort}`,
    ...server.env,
    LT_E2E_PROGRAM: copy,
    LT_E2E_EXIT_FILE: exitFile,
    LT_E2E_STDERR: join(home, 'stderr.txt'),
    LT_E2E_RESTARTED: restarted,
  });
  const page = await openSession(driver.wd, wrapper);
  const exited = () => (existsSync(exitFile) ? readFileSync(exitFile, 'utf8').trim() : '');
  return { driver, page, exited };
}

const bannerText = (page) =>
  page.exec(`const p = document.querySelector('[role="status"] p'); return p ? p.textContent.replace(/\\s+/g, ' ').trim() : null`);
/** Waits until the banner reads `expected`; a time-out names what it read last. */
const bannerReads = (page, expected, ms, what) =>
  waitFor(
    async () => {
      const t = await bannerText(page);
      if (t === expected) return true;
      throw new Error(`the banner reads ${JSON.stringify(t)}`);
    },
    ms,
    what,
  );
const bannerButtons = (page) =>
  page.exec(`return [...document.querySelectorAll('[role="status"] button')].map((b) => b.textContent.trim())`);
const click = (page, css, text) =>
  page.exec(
    `const b = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]);
     if (!b) throw new Error('no button ' + arguments[1]); b.click(); return null`,
    css,
    text,
  );

// With LT_E2E_SCREENSHOTS set to a folder, the window is saved there at the named moments.
const shots = process.env.LT_E2E_SCREENSHOTS;
async function screenshot(driver, page, name) {
  if (!shots) return;
  const png = await driver.wd('GET', `/session/${page.sid}/screenshot`);
  writeFileSync(join(shots, `${name}.png`), Buffer.from(png, 'base64'));
}

const { check, fail, finish } = checks();
let log = '';

await check('the shipped program has no test-only updater settings', async () => {
  const marker = Buffer.from('LT_TEST_UPDATE_ENDPOINT');
  assert.ok(readFileSync(program).includes(marker), 'the test build reads the variable');
  assert.ok(!readFileSync(shipped).includes(marker), 'the shipped program mentions the variable');
});

try {
  await check('a tampered update fails its signature check, leaves the program alone, and Later hides it', async () => {
    const server = await startUpdateServer('tampered', ['--tamper']);
    const { driver, page, exited } = await startProgram('tampered', server);
    try {
      await waitFor(() => bannerText(page), PATIENCE_MS, 'the update banner');
      await click(page, '.langs button', 'EN');
      await bannerReads(page, `Version ${offered} is available. You have ${version}.`, PATIENCE_MS, 'the English offer');
      assert.deepEqual(await bannerButtons(page), ['Update now', 'Later']);
      assert.deepEqual(server.requests().slice(0, 1), [`GET /api/v1/updates/linux/${buildArch}/${version}`]);

      await click(page, '[role="status"] button', 'Update now');
      const failed = await waitFor(
        async () => {
          const t = await bannerText(page);
          return t?.includes('Update failed:') ? t : null;
        },
        PATIENCE_MS,
        'the failure',
      );
      assert.ok(failed.startsWith(`Version ${offered} is available. Update failed: `), failed);
      assert.match(failed, /Update failed: .*does not match its signature/);
      await screenshot(driver, page, 'update-failed-en');
      assert.equal(sha256(copy), builtHash, 'the running copy was changed');
      assert.ok(server.requests().includes('GET /download/app'), server.requests().join('\n'));

      await click(page, '[role="status"] button', 'Later');
      await bannerReads(page, null, PATIENCE_MS, 'the banner to go');
    } finally {
      await driver.wd('DELETE', `/session/${page.sid}`).catch(() => {});
      await waitFor(() => exited(), PATIENCE_MS, 'the program to end').catch(() => {});
      log += driver.log();
      driver.stop();
      server.stop();
    }
    assert.equal(exited(), '0');
  });

  await check('a signed update downloads with its progress, installs over the copy and restarts into it', async () => {
    const half = readFileSync(payload).length / 2;
    const server = await startUpdateServer('signed', ['--hold-at', String(half)]);
    const { driver, page, exited } = await startProgram('signed', server);
    try {
      await waitFor(() => bannerText(page), PATIENCE_MS, 'the update banner');
      await click(page, '.langs button', 'DE');
      await bannerReads(page, `Version ${offered} ist da. Du hast ${version}.`, PATIENCE_MS, 'the German offer');
      assert.deepEqual(await bannerButtons(page), ['Jetzt aktualisieren', 'Später']);

      await click(page, '[role="status"] button', 'Jetzt aktualisieren');
      // The server holds the download at half its length.
      await bannerReads(page, `Version ${offered} ist da. Lade herunter… 50 %`, PATIENCE_MS, 'the download at 50 %');
      assert.deepEqual(await bannerButtons(page), []);
      await screenshot(driver, page, 'update-downloading-de');
      assert.equal(sha256(copy), builtHash, 'installed before the download ended');
      assert.ok(!existsSync(restarted));

      server.release();
      await waitFor(() => existsSync(restarted) && readFileSync(restarted, 'utf8').includes('\n'), PATIENCE_MS, 'the restart');
      const [path, ...args] = readFileSync(restarted, 'utf8').trim().split('\n');
      assert.equal(path, copy, 'the restart ran another file');
      assert.ok(args.includes('--automation'), `the restart lost the arguments: ${args}`);
      assert.equal(readFileSync(copy, 'utf8'), readFileSync(payload, 'utf8'), 'the copy is not the new version');
      assert.equal(sha256(program), builtHash, "the build's own binary changed");
      await waitFor(() => exited(), PATIENCE_MS, 'the new version to end');
      assert.equal(exited(), '0');
      assert.deepEqual(server.requests(), [`GET /api/v1/updates/linux/${buildArch}/${version}`, 'GET /download/app']);
    } finally {
      await driver.wd('DELETE', `/session/${page.sid}`).catch(() => {});
      log += driver.log();
      driver.stop();
      server.stop();
    }
  });
} catch (e) {
  fail('session', e);
} finally {
  if (existsSync(join(home, 'stderr.txt'))) log += readFileSync(join(home, 'stderr.txt'), 'utf8');
  await remove();
}

finish(log);
