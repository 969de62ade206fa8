// The desktop program end to end (Node 20, no packages):
//   node app_e2e.mjs --program TESTBUILD --shipped PROGRAM --fake FAKE_CLIENT --fixtures ACCOUNT_DIR
// The test build runs in its real window under WebKitWebDriver with its own HOME and XDG folders.
// The fake League client serves a generated account over HTTPS with a test root, as a process
// named LeagueClientUx.exe; the test build trusts that root (LT_TEST_LCU_ROOT_PEM), the shipped
// program must not.
import { createServer } from 'node:net';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, symlinkSync, chmodSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, openSession, PATIENCE_MS, pathArg, skipWithoutDisplay, startDriver, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, stopFake } from '../e2e_support/league.mjs';

const program = pathArg('--program');
const shipped = pathArg('--shipped');
const fakeBinary = pathArg('--fake');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

// The website points at a port nobody listens on.
const { home, caFile, env: homeEnv, remove, leagueDir } = await programHome('lt-app-e2e-');
const exitFile = join(home, 'exit-code');
const watcherGate = join(home, 'watcher-may-start');
// WebKitWebDriver starts the program itself; this wrapper keeps its exit code for the test.
const wrapper = join(home, 'run-program.sh');
const stderrFile = join(home, 'stderr.txt');
writeFileSync(wrapper, '#!/bin/sh\n"$LT_E2E_PROGRAM" "$@" 2>"$LT_E2E_STDERR"\necho $? > "$LT_E2E_EXIT_FILE"\n');
chmodSync(wrapper, 0o755);
// Discovery knows the client by its process name.
const startFake = fakeLeagueClient({ binary: fakeBinary, dir: leagueDir, fixtures, caFile });

// Nothing may leave loopback: the mirror is a server that takes connections and never answers
// (a command waiting on it keeps running).
const held = [];
const silent = createServer((socket) => held.push(socket));
await new Promise((r) => silent.listen(0, '127.0.0.1', r));
const env = {
  ...homeEnv,
  LT_TEST_MIRROR_ORIGIN: `https://127.0.0.1:${silent.address().port}`,
  // The watcher's first cycle waits until the page has shown the status before it.
  LT_TEST_WATCHER_GATE: watcherGate,
  LT_E2E_EXIT_FILE: exitFile,
  LT_E2E_PROGRAM: program,
  LT_E2E_STDERR: stderrFile,
};

let fake;
let driver;
let wd;

// Settles a command call: {ok, value} or {ok: false, error}.
const settle = (cmd, args) => `
  try { return { ok: true, value: await T.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args ?? {})}) }; }
  catch (e) { return { ok: false, error: e }; }`;
const text = (page, css) => page.exec(`return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`);

const { check, fail, finish } = checks();
const readJson = (name) => JSON.parse(readFileSync(join(fixtures, name), 'utf8'));

await check('the shipped program has no test-build code', async () => {
  const marker = Buffer.from('LT_TEST_LCU_ROOT_PEM');
  assert.ok(readFileSync(program).includes(marker), 'the test build reads the variable');
  assert.ok(!readFileSync(shipped).includes(marker), 'the shipped program mentions the variable');
});

try {
  fake = await startFake();
  driver = await startDriver(env);
  ({ wd } = driver);
  const page = await openSession(wd, wrapper);

  await check('the page shows "starting", then the summoner from a status-changed event', async () => {
    // Record every status event from now on, as the page itself receives them.
    await page.run(`
      window.__seen = [];
      const handler = T.transformCallback((e) => window.__seen.push(e.payload));
      await T.invoke('plugin:event|listen', { event: 'status-changed', target: { kind: 'Any' }, handler });`);
    await waitFor(() => text(page, '.state-text'), PATIENCE_MS, 'the status line');
    assert.deepEqual(await page.run(settle('get_status')), { ok: true, value: { state: 'starting' } });
    // The page picks its language itself (stored choice, else the browser's).
    const searching = await text(page, '.state-text');
    assert.ok(['Suche League Client…', 'Looking for the League client…'].includes(searching), searching);
    const english = searching.startsWith('Looking');
    assert.equal(await text(page, '.who'), null);

    writeFileSync(watcherGate, '');
    await waitFor(async () => (await text(page, '.who'))?.includes('Trovador'), PATIENCE_MS, 'the summoner on the page');
    assert.equal(await text(page, '.state-text'), english ? 'Client connected' : 'Client verbunden');
    assert.equal((await text(page, '.who')).replace(/\s+/g, ' ').trim(), '· Trovador#BR1');
    const seen = await page.exec('return window.__seen');
    assert.ok(seen.length >= 1, 'no event arrived');
    assert.ok(!seen.some((s) => s.state === 'starting'), JSON.stringify(seen));
    const last = seen[seen.length - 1];
    assert.equal(last.state, 'connected');
    assert.deepEqual(last.source, { kind: 'processCommandLine' });
    assert.deepEqual(last.summoner, { gameName: 'Trovador', tagLine: 'BR1', summonerLevel: 187, profileIconId: 23 });
  });

  await check('get_collection answers the account the fake client serves', async () => {
    const r = await page.run(settle('get_collection'));
    assert.equal(r.ok, true, JSON.stringify(r.error));
    const c = r.value;
    assert.equal(c.gameVersion, readJson('game-version.json'));
    const owned = (file) =>
      readJson(file)
        .filter((i) => i.ownershipType === 'OWNED')
        .map((i) => i.itemId);
    // The owned skins and chromas shown are the inventory's, all of them but the few the game
    // data does not know.
    const ownedSkins = new Set(owned('inventory-CHAMPION_SKIN.json'));
    const shown = c.skins.filter((s) => s.owned && !s.extra).map((s) => s.skinId);
    assert.ok(ownedSkins.size > 50, `a realistic account owns many skins (${ownedSkins.size})`);
    assert.deepEqual(
      shown.filter((id) => !ownedSkins.has(id)),
      [],
      'skins shown that are not owned',
    );
    assert.equal(new Set(shown).size, shown.length, 'a skin shown twice');
    assert.ok(shown.length >= 0.9 * ownedSkins.size, `${shown.length} of ${ownedSkins.size} owned skins shown`);
    const ownedIcons = new Set(owned('inventory-SUMMONER_ICON.json'));
    const icons = c.icons.filter((i) => i.owned).map((i) => i.iconId);
    assert.deepEqual(
      icons.filter((id) => !ownedIcons.has(id)),
      [],
      'icons shown that are not owned',
    );
    assert.ok(icons.length >= 0.9 * ownedIcons.size, `${icons.length} of ${ownedIcons.size} owned icons shown`);
    assert.ok(c.value && typeof c.value === 'object', 'the collection is valued');
  });

  await check('export_collection writes the collection as a CSV file', async () => {
    const r = await page.run(settle('export_collection', { format: 'csv' }));
    assert.equal(r.ok, true, JSON.stringify(r.error));
    assert.ok(r.value.startsWith(home + '/'), r.value);
    assert.match(r.value, /\/lol-trovanta-\d{8}-\d{4}\.csv$/);
    const lines = readFileSync(r.value, 'utf8').split('\r\n');
    assert.ok(lines.length > 100, `${lines.length} lines`);
  });

  await check('run_raw_dump sends its progress, writes the dump folder and answers its summary', async () => {
    await page.run(`
      window.__progress = [];
      const handler = T.transformCallback((e) => window.__progress.push(e.payload));
      await T.invoke('plugin:event|listen', { event: 'dump-progress', target: { kind: 'Any' }, handler });`);
    const started = Date.now();
    const r = await page.run(settle('run_raw_dump', { anonymize: true, quick: false }));
    const took = Date.now() - started;
    assert.equal(r.ok, true, JSON.stringify(r.error));
    const d = r.value;
    // The bridge hands the page plain objects: the members count, not their order.
    assert.deepEqual(Object.keys(d).sort(), [
      'anonymized',
      'dir',
      'entries',
      'gameVersion',
      'inventory',
      'jwtFound',
      'okCount',
      'tlsSubject',
      'total',
    ]);
    assert.ok(d.dir.startsWith(join(home, 'data') + '/'), d.dir);
    assert.match(d.dir, /\/dumps\/\d{8}-\d{6}$/);
    assert.equal(d.anonymized, true);
    assert.equal(d.total, 65);
    assert.equal(d.entries.length, 65);
    assert.equal(d.okCount, 64);
    assert.equal(d.gameVersion, readJson('game-version.json'));
    assert.equal(d.jwtFound, 6);
    assert.ok(d.inventory.length > 5, JSON.stringify(d.inventory));
    const ids = d.entries.map((e) => e.id);
    assert.deepEqual(ids, [...ids].sort());
    assert.deepEqual(Object.keys(d.entries[0]).sort(), ['bytes', 'elapsedMs', 'error', 'id', 'ok', 'path', 'shape', 'status']);
    const eternals = d.entries.find((e) => e.id === 'progress.eternals');
    assert.deepEqual([eternals.status, eternals.ok, eternals.error], [404, false, 'HTTP 404']);
    const manifest = JSON.parse(readFileSync(join(d.dir, 'manifest.json'), 'utf8'));
    assert.equal(manifest.entries.length, 65);
    assert.ok(!readFileSync(join(d.dir, 'account.current-summoner.json'), 'utf8').includes(readJson('current-summoner.json').puuid));
    // One event per result, in order (all were sent before the answer).
    await waitFor(async () => (await page.exec('return window.__progress.length')) >= 65, PATIENCE_MS, 'the progress events');
    const progress = await page.exec('return window.__progress');
    assert.deepEqual(
      progress,
      Array.from({ length: 65 }, (_, i) => ({ done: i + 1, total: 65 })),
    );
    const sum = d.entries.reduce((s, e) => s + e.elapsedMs, 0);
    console.log(
      `raw dump of the typical account: ${took} ms in the window; endpoints' own times ${sum} ms, / 4 = ${Math.round(sum / 4)} ms`,
    );
  });

  await check('after "en", a call while the client is stopped rejects in English', async () => {
    assert.deepEqual(await page.run(settle('set_language', { lang: 'en' })), { ok: true, value: null });
    await stopFake(fake);
    fake = undefined;
    await waitFor(async () => (await page.run(settle('get_status'))).value?.state === 'notRunning', PATIENCE_MS, 'the watcher to notice');
    assert.deepEqual(await page.run(settle('get_collection')), { ok: false, error: 'Not connected to the League client' });
  });

  await check('closing the window ends the program with exit code 0 while a command runs', async () => {
    // This call waits on the silent mirror (its time-out is a minute): it must not hold the
    // program up, and its answer is never delivered.
    await page.exec(`window.__TROVANTA__.invoke('localized_names', { lang: 'de' }); return null`);
    await waitFor(async () => held.length > 0, PATIENCE_MS, 'the names request to reach the mirror');
    const closed = Date.now();
    await wd('DELETE', `/session/${page.sid}/window`).catch(() => {});
    await waitFor(async () => existsSync(exitFile) && readFileSync(exitFile, 'utf8').trim() !== '', PATIENCE_MS, 'the exit');
    assert.equal(readFileSync(exitFile, 'utf8').trim(), '0');
    // Well before the names request's one-minute time-out could have ended it.
    assert.ok(Date.now() - closed < 40000);
    // The test build says what it is, first thing.
    assert.match(readFileSync(stderrFile, 'utf8'), /^lol-trovanta-testbuild: TEST BUILD/);
  });
  await wd('DELETE', `/session/${page.sid}`).catch(() => {});

  await check("the shipped program refuses the fake client's certificate", async () => {
    fake = await startFake();
    const other = await openSession(wd, shipped);
    try {
      const status = await waitFor(
        async () => {
          const r = await other.run(settle('get_status'));
          return ['starting', 'notRunning'].includes(r.value?.state) ? undefined : r.value;
        },
        PATIENCE_MS,
        'a status from the fake client',
      );
      assert.equal(status.state, 'error', JSON.stringify(status));
      assert.match(status.message, /TLS: Zertifikat '.*' abgelehnt/);
    } finally {
      await wd('DELETE', `/session/${other.sid}`).catch(() => {});
    }
  });
  await check('an answer and an event reach the page intact: quotes, backslashes, non-BMP, U+2028', async () => {
    // The typical account with a summoner name and a skin name that are hard to carry.
    const odd = 'Q"uote B\\ack 😀 LS\u2028PS\u2029 </script> ü';
    const oddAccount = join(home, 'odd-account');
    mkdirSync(oddAccount);
    for (const name of readdirSync(fixtures)) symlinkSync(join(fixtures, name), join(oddAccount, name));
    const summoner = readJson('current-summoner.json');
    const skins = readJson('skins.json');
    const skinId = readJson('inventory-CHAMPION_SKIN.json').find((i) => i.ownershipType === 'OWNED').itemId;
    rmSync(join(oddAccount, 'current-summoner.json'));
    writeFileSync(join(oddAccount, 'current-summoner.json'), JSON.stringify({ ...summoner, gameName: odd }));
    skins[String(skinId)].name = odd;
    rmSync(join(oddAccount, 'skins.json'));
    writeFileSync(join(oddAccount, 'skins.json'), JSON.stringify(skins));

    if (fake) await stopFake(fake);
    fake = await startFake(oddAccount);
    // The new program's watcher waits for the gate, so the listener is in place before it connects.
    rmSync(watcherGate, { force: true });
    const other = await openSession(wd, wrapper);
    try {
      await other.run(`
        window.__events = [];
        const handler = T.transformCallback((e) => window.__events.push(e.payload));
        await T.invoke('plugin:event|listen', { event: 'status-changed', target: { kind: 'Any' }, handler });`);
      writeFileSync(watcherGate, '');
      const connected = await waitFor(
        async () => (await other.exec('return window.__events')).find((e) => e.state === 'connected'),
        PATIENCE_MS,
        'the connected event',
      );
      assert.equal(connected.summoner.gameName, odd);
      const r = await other.run(`const c = await T.invoke('get_collection');
        return c.skins.filter((s) => s.skinId === ${skinId}).map((s) => s.name);`);
      assert.deepEqual(r, [odd]);
    } finally {
      await wd('DELETE', `/session/${other.sid}`).catch(() => {});
    }
  });
} catch (e) {
  fail('session', e);
} finally {
  if (fake) await stopFake(fake).catch(() => {});
  driver?.stop();
  for (const socket of held) socket.destroy();
  silent.close();
  await remove();
}

finish(driver ? driver.log() : '');
