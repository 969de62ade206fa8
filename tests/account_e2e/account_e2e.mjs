// The account view end to end (Node 20, no packages):
//   node account_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --website FAKE_WEBSITE --fixtures ACCOUNT_DIR
// The test build runs in its real window under WebKitWebDriver with its own HOME (holding a
// Downloads folder) against the fake League client and the fake website. The test opens the
// account view through the masthead and exports the collection with its buttons, as CSV and as
// JSON, in German and in English: the saved line names the file, and the file's bytes are read
// back and compared across the two formats. Then it links the account (the icon challenge, a
// check before and after the icon is set), uploads the collection and unlinks, each through the
// view's buttons, and compares what the view shows with what the website was sent. Last, "Open
// website" with no program for https addresses shows the opener's failure in either language.
// Every wait is for a condition, with limits far above what a slow machine needs.
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, pathArg, skipWithoutDisplay, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, runLeagueSession } from '../e2e_support/league.mjs';
import { startFakeWebsite } from '../e2e_support/website.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

const { home, caFile, env, remove, leagueDir } = await programHome('lt-account-e2e-');
// The user's Downloads folder, where exports go.
const downloads = join(home, 'Downloads');
mkdirSync(downloads);
env.XDG_DOWNLOAD_DIR = downloads;
const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });
const webCaFile = join(home, 'website-root.pem');
env.LT_TEST_WEB_ROOT_PEM = webCaFile;
const summoner = JSON.parse(readFileSync(join(fixtures, 'current-summoner.json'), 'utf8'));
// No browser may start from the view's website buttons: whatever the system offers for https
// addresses is taken out of this home's associations.
writeFileSync(
  join(home, 'config', 'mimeapps.list'),
  '[Removed Associations]\nx-scheme-handler/https=chromium.desktop;firefox-esr.desktop;firefox.desktop;\n',
);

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
      if (c === '"' && text[i + 1] === '"') ((cell += '"'), i++);
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"' && cell === '') quoted = true;
    else if (c === ';') (cells.push(cell), (cell = ''));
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
let website;
const prepare = async () => {
  website = await startFakeWebsite(pathArg('--website'), webCaFile);
  env.LT_TEST_WEBSITE_BASE_URL = website.baseUrl;
};
const cleanup = () => website?.stop();
const log = await runLeagueSession({ program, startFake, env, remove, fail, prepare, cleanup }, async ({ page }) => {
  const text = page.text;
  const click = (scope, label) => page.click(scope, label, PATIENCE);
  // Empties Downloads, presses an export button and waits until the file is there, the button is
  // back and the saved line names the file; returns the path.
  const exportAs = async (label, savedLabel) => {
    for (const name of readdirSync(downloads)) rmSync(join(downloads, name));
    await click('.account .export', label);
    const path = await waitFor(
      async () => {
        const files = readdirSync(downloads);
        const idle = await page.exec(
          `return [...document.querySelectorAll('.account .export button')].some((b) => b.textContent.trim() === arguments[0] && !b.disabled)`,
          label,
        );
        const line = await text('.account .export .saved');
        const written = files.length === 1 && join(downloads, files[0]);
        if (!idle || !written || line !== `${savedLabel} ${written}`) {
          throw new Error(JSON.stringify({ files, idle, line, error: await text('.account .website .error') }));
        }
        return written;
      },
      PATIENCE,
      `the file and the saved line after "${label}"`,
    );
    assert.equal(await text('.account .export .saved code'), path);
    assert.equal(await text('.account .website .error'), null, 'no error line');
    return path;
  };

  let csv;
  let json;
  await check('"Als CSV" writes the owned LoL items to Downloads and shows where', async () => {
    await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'connected', PATIENCE, 'connected');
    if ((await page.exec('return document.documentElement.lang')) === 'en') await click('.langs', 'DE');
    await click('header', 'Teilen');
    await waitFor(async () => (await text('.account .export h2')) === 'Export', PATIENCE, 'the account view');
    assert.equal(await text('.account .export .saved'), null, 'no saved line before an export');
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
      const want = [
        item.category,
        guarded(String(item.itemId)),
        guarded(item.name),
        item.champion ?? '',
        item.rarity ?? '',
        item.legacy ? 'ja' : '',
        item.purchaseDate ?? '',
        item.price === null ? '' : String(item.price),
        item.currency ?? '',
        item.priceSource ?? '',
      ].map((cell, k) => (k >= 3 && k !== 5 ? guarded(cell) : cell));
      assert.deepEqual(csv[i], want, `row ${i + 1}`);
    });
  });

  await check('in English, the saved line and the CSV header and legacy cells are English', async () => {
    await click('.langs', 'EN');
    await waitFor(async () => (await text('.account .export .saved'))?.startsWith('Saved: '), PATIENCE, 'the saved line in English');
    const path = await exportAs('As CSV', 'Saved:');
    const content = readFileSync(path, 'utf8');
    assert.ok(content.startsWith(`${BOM}${HEADER.en}\r\n`), JSON.stringify(content.slice(0, 100)));
    const rows = csvRecords(content.slice(BOM.length)).slice(1);
    assert.deepEqual(
      rows.map((r) => r[5]),
      json.map((item) => (item.legacy ? 'yes' : '')),
    );
  });

  const { sent } = website;
  const bearer = `Bearer ${website.accessToken}`;
  const infoLine = () => text('.account .website .info');
  const facts = () =>
    page.exec(`return [...document.querySelectorAll('.account .website dt')]
      .map((dt) => [dt.textContent.trim(), dt.nextElementSibling.textContent.trim()])`);

  let riotId;
  await check('"Account verknüpfen" shows the icon to set; "Prüfen" before it is set says so', async () => {
    await click('.langs', 'DE');
    const site = website.baseUrl.slice('https://'.length);
    await waitFor(
      async () =>
        (await text('.account .website p')) ===
        `Verknüpfe deinen Account, um deine Sammlung auf ${site} zu zeigen und mit anderen zu vergleichen.`,
      PATIENCE,
      'not linked',
    );
    await click('.account .website', 'Account verknüpfen');
    await waitFor(() => page.exec(`return !!document.querySelector('.account .website figure')`), PATIENCE, 'the challenge');
    const [start] = sent('/api/v1/link/start');
    assert.deepEqual(Object.keys(start.body), ['deviceName', 'gameName', 'puuid', 'region', 'tagLine']);
    assert.deepEqual(
      [start.body.deviceName, start.body.gameName, start.body.puuid, start.authorization],
      ['LoL Trovanta Desktop', summoner.gameName, summoner.puuid, null],
    );
    riotId = `${start.body.gameName}#${start.body.tagLine}`;
    assert.equal(
      await text('.account .website p'),
      `Setze im League Client dieses Profil-Icon, damit die Website sieht, dass dir ${riotId} gehört:`,
    );
    // The picture host cannot be reached from here: the icon is drawn with its name.
    await waitFor(async () => (await text('.account .website figure .placeholder')) === 'Blauer Pinguin', PATIENCE, 'the drawn icon');
    assert.equal(await page.exec(`return document.querySelectorAll('.account .website figure img').length`), 0, 'no broken picture');
    // Each word of the name whole on its line inside the circle.
    assert.deepEqual(
      await page.exec(`const p = document.querySelector('.account .website figure .placeholder');
      return [...p.textContent.matchAll(/[\\p{L}\\p{N}]+/gu)].filter((m) => {
        const range = document.createRange();
        range.setStart(p.firstChild, m.index);
        range.setEnd(p.firstChild, m.index + m[0].length);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size !== 1;
      }).map((m) => m[0]);`),
      [],
      'words broken inside',
    );
    assert.equal(await text('.account .website figcaption'), 'Icon-Name: Blauer Pinguin');
    // The challenge runs for ten minutes from its start.
    assert.match(await text('.account .website p.hint'), /^Noch etwa (9|10) Minuten gültig\. Die App ändert dein Icon nie selbst\.$/);
    await click('.account .website', 'Prüfen');
    await waitFor(
      async () => (await infoLine()) === 'Das Icon ist noch nicht gesetzt. Änderungen brauchen bei Riot manchmal ein bis zwei Minuten.',
      PATIENCE,
      'not yet',
    );
    assert.ok(await page.exec(`return !!document.querySelector('.account .website figure')`), 'the challenge stays');
  });

  await check('once the icon is set, a check links the account and the facts show', async () => {
    website.setIcon();
    // The view checks on its own every 30 seconds as well; whichever check comes first links.
    await waitFor(
      async () => {
        if ((await facts()).length > 0) return true;
        await page.exec(`[...document.querySelectorAll('.account .website button')]
        .find((b) => b.textContent.trim() === 'Prüfen' && !b.disabled)?.click()`);
        return false;
      },
      PATIENCE,
      'linked',
    );
    await waitFor(
      async () => (await infoLine()) === 'Verknüpft. Du kannst dein Profil-Icon jetzt wieder zurückstellen.',
      PATIENCE,
      'the linked line',
    );
    await waitFor(async () => (await facts()).length === 3, PATIENCE, 'the website facts');
    assert.deepEqual(await facts(), [
      ['Account', riotId],
      ['Letzter Upload', 'noch nie'],
      ['Sichtbarkeit', 'öffentlich'],
    ]);
    assert.equal(await text('.account .website .error'), null);
    assert.ok(sent('/api/v1/me').every((r) => r.authorization === bearer));
  });

  await check('"Sammlung hochladen" sends the collection and shows what the website made of it', async () => {
    await click('.account .website', 'Sammlung hochladen');
    await waitFor(() => text('.account .website .uploaded'), PATIENCE, 'the upload line');
    const [upload] = sent('/api/v1/snapshots');
    assert.equal(upload.authorization, bearer);
    const { schemaVersion, nonce, account, items } = upload.body;
    assert.deepEqual([schemaVersion, nonce, account.puuid, account.gameName], [1, 'nonce-1', summoner.puuid, summoner.gameName]);
    assert.ok(items.length > 100, `${items.length} items`);
    assert.ok(
      items.every((i) => i.game === 'LOL' && i.category !== 'CHAMPION_SKIN_CHROMA'),
      'League items only, no chromas',
    );
    assert.ok(upload.body.evidence?.riotSignedInventory, 'the signed inventory goes along');
    assert.equal(await text('.account .website .uploaded'), `${items.length} Items hochgeladen (plausibel geprüft).`);
    assert.equal(await text('.account .website .uploaded + .hint'), 'Hinweise vom Server: evidence_unchecked');
    // The refresh after the upload brings its time.
    await waitFor(async () => (await facts())[1]?.[1] !== 'noch nie', PATIENCE, 'the last upload');
    assert.match((await facts())[1][1], /^\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/);
  });

  await check('in English, the linked account and the upload line', async () => {
    await click('.langs', 'EN');
    await waitFor(async () => (await facts())[0]?.[0] === 'Account' && (await facts())[2]?.[1] === 'public', PATIENCE, 'English');
    assert.deepEqual(
      (await facts()).map(([label]) => label),
      ['Account', 'Last upload', 'Visibility'],
    );
    const items = sent('/api/v1/snapshots')[0].body.items.length;
    assert.equal(await text('.account .website .uploaded'), `${items} items uploaded (checked as plausible).`);
    assert.equal(await text('.account .website .uploaded + .hint'), 'Notes from the server: evidence_unchecked');
  });

  await check('"Remove the link on this device" unlinks and clears the upload line', async () => {
    await click('.account .website', 'Remove the link on this device');
    const site = website.baseUrl.slice('https://'.length);
    await waitFor(
      async () =>
        (await text('.account .website p')) === `Link your account to show your collection on ${site} and compare it with others.`,
      PATIENCE,
      'not linked',
    );
    assert.equal(await text('.account .website .uploaded'), null);
    assert.deepEqual(await facts(), []);
  });

  // No program here opens https addresses: the system's opener fails, and its text says so in the
  // UI language, the system's own reason after it.
  await check('"Open website" that the system cannot open says so in the UI language', async () => {
    const EN = 'Could not open the address: ';
    const DE = 'Die Adresse konnte nicht geöffnet werden: ';
    await click('.account .website', 'Open website');
    const english = await waitFor(() => text('.account .website .error'), PATIENCE, 'the error line');
    assert.ok(english.startsWith(EN) && english.length > EN.length, english);
    await click('.langs', 'DE');
    await click('.account .website', 'Website öffnen');
    const german = await waitFor(
      async () => {
        const line = await text('.account .website .error');
        return line?.startsWith(DE) && line;
      },
      PATIENCE,
      'the German error line',
    );
    assert.equal(german.slice(DE.length), english.slice(EN.length), 'the same reason of the system');
  });
});

finish(log);
