// The account view end to end (Node 20, no packages):
//   node account_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --fixtures ACCOUNT_DIR
// The test build runs in its real window under WebKitWebDriver with its own HOME (holding a
// Downloads folder) against the fake League client. The test opens the account view through the
// masthead and exports the collection with its buttons, as CSV and as JSON, in German and in
// English: the saved line names the file, and the file's bytes are read back and compared across
// the two formats. Every wait is for a condition, with limits far above what a slow machine needs.
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, openSession, pathArg, skipWithoutDisplay, startDriver, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, stopFake } from '../e2e_support/league.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

const { home, caFile, env, remove, leagueDir } = await programHome('lt-account-e2e-');
// The user's Downloads folder, where exports go.
const downloads = join(home, 'Downloads');
mkdirSync(downloads);
env.XDG_DOWNLOAD_DIR = downloads;
const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });

const PATIENCE = 180000; // anything the program does after a click, on the busiest machine

const BOM = '\uFEFF';
const HEADER = {
  de: 'Kategorie;ID;Name;Champion;Seltenheit;Legacy;Kaufdatum;Preis;Währung;Preisquelle',
  en: 'Category;ID;Name;Champion;Rarity;Legacy;Purchase date;Price;Currency;Price source',
};
const TFT = new Set(['TFT_COMPANION', 'TFT_MAP_SKIN', 'TFT_DAMAGE_SKIN', 'TFT_ZOOM_SKIN', 'TFT_PLAYBOOK']);

// The records of a CSV text whose lines end with CR LF: cells split at ";", a quoted cell may hold
// ";", doubled quotes and line breaks.
function csvRecords(text) {
  const records = [];
  let cells = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (cell += '"'), i++;
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"' && cell === '') quoted = true;
    else if (c === ';') cells.push(cell), (cell = '');
    else if (c === '\r' && text[i + 1] === '\n') {
      cells.push(cell);
      records.push(cells);
      cells = [];
      cell = '';
      i++;
    } else cell += c;
  }
  assert.equal(cells.length + cell.length, 0, 'the last line ends with CR LF');
  return records;
}

// What a CSV cell holds for a text that a spreadsheet would read as a formula.
const guarded = (text) => (/^[=+\-@\t\r]/.test(text) ? `'${text}` : text);

const { check, fail, finish } = checks();
let fake;
let driver;
try {
  fake = await startFake();
  driver = await startDriver(env);
  const { wd } = driver;
  const page = await openSession(wd, program);
  const text = page.text;
  const click = (scope, label) => page.click(scope, label, PATIENCE);
  // Empties Downloads, presses an export button and waits until the file is there, the button is
  // back and the saved line names the file; returns the path.
  const exportAs = async (label, savedLabel) => {
    for (const name of readdirSync(downloads)) rmSync(join(downloads, name));
    await click('.share .export', label);
    const path = await waitFor(async () => {
      const files = readdirSync(downloads);
      const idle = await page.exec(
        `return [...document.querySelectorAll('.share .export button')].some((b) => b.textContent.trim() === arguments[0] && !b.disabled)`,
        label,
      );
      const line = await text('.share .export .saved');
      const written = files.length === 1 && join(downloads, files[0]);
      if (!idle || !written || line !== `${savedLabel} ${written}`) {
        throw new Error(JSON.stringify({ files, idle, line, error: await text('.share .website .error') }));
      }
      return written;
    }, PATIENCE, `the file and the saved line after "${label}"`);
    assert.equal(await text('.share .export .saved code'), path);
    assert.equal(await text('.share .website .error'), null, 'no error line');
    return path;
  };

  let csv;
  let json;
  await check('"Als CSV" writes the owned LoL items to Downloads and shows where', async () => {
    await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'connected', PATIENCE, 'connected');
    if ((await page.exec('return document.documentElement.lang')) === 'en') await click('.langs', 'DE');
    await click('header', 'Teilen');
    await waitFor(async () => (await text('.share .export h2')) === 'Export', PATIENCE, 'the account view');
    assert.equal(await text('.share .export .saved'), null, 'no saved line before an export');
    const path = await exportAs('Als CSV', 'Gespeichert:');
    assert.equal(dirname(path), downloads);
    assert.match(basename(path), /^lol-trovanta-\d{8}-\d{4}\.csv$/);
    const bytes = readFileSync(path);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'the byte order mark');
    const content = bytes.toString('utf8');
    assert.ok(content.startsWith(`${BOM}${HEADER.de}\r\n`), JSON.stringify(content.slice(0, 100)));
    csv = csvRecords(content.slice(BOM.length)).slice(1);
    assert.ok(csv.length > 100, `${csv.length} rows`);
    for (const row of csv) assert.equal(row.length, 10, JSON.stringify(row));
  });

  await check('"Als JSON" writes the same items, and the saved line follows it', async () => {
    const path = await exportAs('Als JSON', 'Gespeichert:');
    assert.equal(dirname(path), downloads);
    const content = readFileSync(path, 'utf8');
    assert.ok(content.startsWith('{\n  "exportedAt": "'), content.slice(0, 40));
    assert.ok(content.endsWith('\n}'), 'no newline after the last brace');
    const doc = JSON.parse(content);
    assert.deepEqual(Object.keys(doc), ['exportedAt', 'appVersion', 'gameVersion', 'value', 'items']);
    // The file is named after the export's UTC minute.
    const digits = doc.exportedAt.replace(/\D/g, '').slice(0, 12);
    assert.equal(basename(path), `lol-trovanta-${digits.slice(0, 8)}-${digits.slice(8)}.json`);
    json = doc.items;
    assert.ok(!json.some((item) => TFT.has(item.category)), 'no TFT items');
    assert.ok(json.some((item) => item.legacy) && json.some((item) => item.price !== null), 'legacy and priced items');
    // Row by row, the CSV holds what the JSON holds.
    assert.equal(csv.length, json.length);
    json.forEach((item, i) => {
      const want = [item.category, guarded(String(item.itemId)), guarded(item.name), item.champion ?? '', item.rarity ?? '',
        item.legacy ? 'ja' : '', item.purchaseDate ?? '', item.price === null ? '' : String(item.price),
        item.currency ?? '', item.priceSource ?? ''].map((cell, k) => (k >= 3 && k !== 5 ? guarded(cell) : cell));
      assert.deepEqual(csv[i], want, `row ${i + 1}`);
    });
  });

  await check('in English, the saved line and the CSV header and legacy cells are English', async () => {
    await click('.langs', 'EN');
    await waitFor(async () => (await text('.share .export .saved'))?.startsWith('Saved: '), PATIENCE, 'the saved line in English');
    const path = await exportAs('As CSV', 'Saved:');
    const content = readFileSync(path, 'utf8');
    assert.ok(content.startsWith(`${BOM}${HEADER.en}\r\n`), JSON.stringify(content.slice(0, 100)));
    const rows = csvRecords(content.slice(BOM.length)).slice(1);
    assert.deepEqual(rows.map((r) => r[5]), json.map((item) => (item.legacy ? 'yes' : '')));
  });

  await wd('DELETE', `/session/${page.sid}`).catch(() => {});
} catch (e) {
  fail('session', e);
} finally {
  if (fake) await stopFake(fake).catch(() => {});
  driver?.stop();
  await remove();
}

finish(driver ? driver.log() : '');
