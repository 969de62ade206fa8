// The diagnostics view end to end (Node 20, no packages):
//   node diagnostics_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --fixtures ACCOUNT_DIR
// The test build runs in its real window under WebKitWebDriver with its own HOME against the fake
// League client. The test opens the diagnostics view through the masthead, reads the connection
// box, and starts raw dumps with the view's button: the button counts the progress, the result
// panel shows what the dump folder's manifest holds, and a second, raw dump keeps the first
// result on display until it answers. Every wait is for a condition (the button's labels are
// recorded as the page draws them), with limits far above what a slow machine needs.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, pathArg, skipWithoutDisplay, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, runLeagueSession } from '../e2e_support/league.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

const { home, caFile, env, remove, leagueDir } = await programHome('lt-diagnostics-e2e-');
const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });
const readFixture = (name) => JSON.parse(readFileSync(join(fixtures, name), 'utf8'));

const PATIENCE = 180000; // anything the program does after a click, on the busiest machine

// What the size column shows for a byte count.
const size = (n) => (n < 1024 ? `${n} B` : `${(n / 1024).toFixed(n < 10240 ? 1 : 0)} KB`);

const { check, fail, finish } = checks();
const log = await runLeagueSession({ program, startFake, env, remove, fail }, async ({ page }) => {
  const text = page.text;
  const texts = (css) => page.exec(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)`, css);
  const click = (scope, label) => page.click(scope, label, PATIENCE);
  // Ticks or unticks the checkbox whose label is exactly `label`, as a click would.
  const tick = (label, checked) =>
    page.exec(
      `const box = [...document.querySelectorAll('.diagnostics label')].find((l) => l.textContent.trim() === arguments[0])
         .querySelector('input');
       if (box.checked !== arguments[1]) box.click();`,
      label,
      checked,
    );
  // The connection box's rows as [label, value] pairs.
  const rows = () =>
    page.exec(`return [...document.querySelector('.diagnostics .columns').querySelectorAll('dt')]
      .map((dt) => [dt.textContent.trim(), dt.nextElementSibling.textContent.trim()])`);
  // Starts a dump with the view's button and records every label the button shows, each with the
  // result panel's folder line at that moment, until the button reads `idle` again; returns them.
  const dump = async (idle) => {
    await page.exec(`const button = document.querySelector('.diagnostics button.start');
      window.__labels = [];
      const seen = () => window.__labels.push({
        label: button.textContent.trim(),
        dir: document.querySelector('.dump-result .dir')?.textContent ?? null,
      });
      window.__watch?.disconnect();
      window.__watch = new MutationObserver(seen);
      window.__watch.observe(button, { subtree: true, childList: true, characterData: true });
      button.click();`);
    await waitFor(
      async () => {
        const labels = await page.exec('return window.__labels');
        return labels.length > 1 && labels.at(-1).label === idle;
      },
      PATIENCE,
      'the dump to end',
    );
    return page.exec('return window.__labels');
  };
  // Checks the result panel against the dump folder's manifest; returns the manifest.
  const panelMatchesFolder = async (savedIn) => {
    const dirLine = await text('.dump-result .dir');
    assert.ok(dirLine.startsWith(`${savedIn} `), dirLine);
    const dir = dirLine.slice(savedIn.length + 1);
    assert.ok(dir.startsWith(join(home, 'data') + '/'), dir);
    // A second dump within the same second gets the next free suffix.
    assert.match(dir, /\/dumps\/\d{8}-\d{6}(-\d+)?$/);
    const manifest = JSON.parse(readFileSync(join(dir, 'manifest.json'), 'utf8'));
    const shown = await page.exec(`return [...document.querySelectorAll('.dump-result .endpoints tbody tr')].map((tr) =>
      [tr.classList.contains('failed'), tr.cells[0].title, ...[...tr.cells].map((td) => td.textContent)])`);
    assert.deepEqual(
      shown,
      manifest.entries.map((e) => [
        !e.ok,
        e.path,
        e.id,
        e.status === null ? '–' : String(e.status),
        size(e.bytes),
        e.error ?? e.shape ?? '',
      ]),
    );
    for (const e of manifest.entries) if (e.file) assert.ok(existsSync(join(dir, e.file)), e.file);
    const inventory = await page.exec(`return [...document.querySelectorAll('.dump-result .inventory tbody tr')].map((tr) =>
      [...tr.cells].map((td) => td.textContent))`);
    const lol = manifest.inventorySummary.filter((c) => c.game !== 'TFT');
    assert.ok(lol.length > 0 && lol.length < manifest.inventorySummary.length, 'the typical account owns TFT items too');
    assert.deepEqual(
      inventory,
      lol.map((c) => [c.category, c.game, String(c.owned), String(c.temporary)]),
    );
    return { dir, manifest };
  };

  await check('the connection box shows the connected client', async () => {
    await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'connected', PATIENCE, 'connected');
    if ((await page.exec('return document.documentElement.lang')) === 'en') await click('.langs', 'DE');
    await waitFor(
      () => page.exec(`const b = document.querySelector('header button[aria-label="Diagnose"]'); b?.click(); return !!b;`),
      PATIENCE,
      'the diagnostics button',
    );
    await waitFor(async () => (await texts('.diagnostics h2')).join('|') === 'Verbindung|Raw-Dump', PATIENCE, 'the diagnostics view');
    const status = await page.run(`return await T.invoke('get_status')`);
    const version = (await page.run(`return await T.invoke('app_info')`)).version;
    await waitFor(async () => (await rows())[0]?.[1] === 'connected', PATIENCE, 'the status row');
    // The fake is found by its command line (it writes no lockfile).
    assert.deepEqual(await rows(), [
      ['Status', 'connected'],
      ['Port', String(status.port)],
      ['Quelle', 'Prozess-Commandline'],
      ['Version', `v${version}`],
    ]);
    assert.equal(await text('.diagnostics button.start'), 'Dump starten');
    assert.equal(await text('.diagnostics .warning'), null);
  });

  let first;
  await check('an anonymized dump counts its progress on the button and shows its result', async () => {
    const labels = await dump('Dump starten');
    const counts = labels.map((l) => l.label).filter((l) => l !== 'Dump starten');
    assert.ok(counts.length > 0, JSON.stringify(labels));
    // Before the first progress event the button reads "Läuft…" alone.
    for (const label of counts) assert.match(label, /^Läuft…( \d+\/\d+)?$/);
    const done = counts.filter((l) => l !== 'Läuft…').map((l) => Number(l.split(' ')[1].split('/')[0]));
    assert.ok(done.length > 0, `no progress shown: ${JSON.stringify(counts)}`);
    assert.deepEqual(
      done,
      [...done].sort((a, b) => a - b),
      'the progress only grows',
    );
    await waitFor(() => text('.dump-result h2'), PATIENCE, 'the result panel');
    assert.equal(await text('.dump-result h2'), 'Ergebnis');
    assert.deepEqual(await texts('.dump-result h3'), ['Inventory', 'Endpoints']);
    first = await panelMatchesFolder('Gespeichert in');
    const { manifest } = first;
    const ok = manifest.entries.filter((e) => e.ok).length;
    const summary = (await text('.dump-result .summary')).replace(/\s+/g, ' ').trim();
    assert.equal(
      summary,
      `${ok}/${manifest.entries.length} Endpoints OK · Patch ${readFixture('game-version.json')} · TLS ${manifest.tlsPeer.subject} · anonymisiert · ${manifest.jwt.length} JWT gefunden (geschwärzt, Header im Manifest)`,
    );
    assert.ok(manifest.jwt.length > 0 && ok < manifest.entries.length, 'the typical account has tokens and a failing endpoint');
    assert.ok(!readFileSync(join(first.dir, 'account.current-summoner.json'), 'utf8').includes(readFixture('current-summoner.json').puuid));
    // Errors only: the failed endpoints alone, in the error colour.
    await tick('nur Fehler', true);
    await waitFor(
      async () => (await texts('.dump-result .endpoints tbody tr')).length === manifest.entries.length - ok,
      PATIENCE,
      'errors only',
    );
    assert.equal(await page.exec(`return document.querySelectorAll('.dump-result .endpoints tbody tr:not(.failed)').length`), 0);
    await tick('nur Fehler', false);
    await waitFor(
      async () => (await texts('.dump-result .endpoints tbody tr')).length === manifest.entries.length,
      PATIENCE,
      'all endpoints',
    );
  });

  await check('a raw dump warns first and keeps the earlier result on display until it answers', async () => {
    await tick('anonymisieren (PUUID, IDs, Riot-ID)', false);
    await waitFor(() => text('.diagnostics .warning'), PATIENCE, 'the warning');
    assert.equal(
      await text('.diagnostics .warning'),
      'Roh-Dump enthält deine Account-IDs. Nur lokal ansehen, nicht teilen. JWTs werden immer entfernt.',
    );
    const labels = await dump('Dump starten');
    for (const { label, dir } of labels.filter((l) => l.label !== 'Dump starten')) {
      assert.equal(dir, `Gespeichert in ${first.dir}`, `while "${label}" showed`);
    }
    await waitFor(async () => (await text('.dump-result .dir')) !== `Gespeichert in ${first.dir}`, PATIENCE, 'the new result');
    const { dir, manifest } = await panelMatchesFolder('Gespeichert in');
    assert.notEqual(dir, first.dir);
    assert.equal(manifest.anonymized, false);
    assert.match(await text('.dump-result .summary'), /· ROH\s/);
    assert.ok(readFileSync(join(dir, 'account.current-summoner.json'), 'utf8').includes(readFixture('current-summoner.json').puuid));
  });

  await check('in English, the view and its result panel', async () => {
    await click('.langs', 'EN');
    await waitFor(async () => (await texts('.diagnostics h2')).join('|') === 'Connection|Raw dump|Result', PATIENCE, 'English');
    assert.equal(await text('.diagnostics button.start'), 'Start dump');
    assert.match(await text('.dump-result .dir'), /^Saved in \//);
    assert.deepEqual(await texts('.dump-result thead th'), ['Category', 'Game', 'OWNED', 'temporary', 'ID', 'HTTP', 'Size', 'Content']);
    assert.match(
      (await text('.dump-result .summary')).replace(/\s+/g, ' '),
      /^ ?\d+\/\d+ endpoints OK · .* · RAW · \d+ JWT found \(redacted, header in the manifest\) ?$/,
    );
  });
});

finish(log);
