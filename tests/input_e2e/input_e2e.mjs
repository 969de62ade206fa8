// The page through real keys and clicks (Node 20, no packages):
//   node input_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --fixtures ACCOUNT_DIR --screenshots DIR
// The test build runs in its real window (1280 x 820) under WebKitWebDriver with its own HOME and
// XDG folders, against the fake League client serving the account that owns everything. Keys and
// clicks come from the X server (see e2e_support/xinput.mjs), as a user's do: WebKit scrolls and
// moves the focus for them on paths of its own, and only a real click opens a select's list,
// which the toolkit draws. WebDriver only reads the page. Every wait is for a condition, with
// limits far above what a slow machine needs; screenshots come from the X screen.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, pathArg, skipWithoutDisplay, sleep, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, runLeagueSession } from '../e2e_support/league.mjs';
import { screenPixels, screenToPng } from '../e2e_support/screen.mjs';
import { inputTo } from '../e2e_support/xinput.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
const shots = pathArg('--screenshots');
skipWithoutDisplay();

mkdirSync(shots, { recursive: true });
const { caFile, env, remove, leagueDir } = await programHome('lt-input-e2e-');
const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });

const LOAD = 300000; // the whole collection of an account that owns everything
const STEP = 120000; // anything the page does on its own after a key

const { check, fail, finish } = checks();
const log = await runLeagueSession({ program, startFake, env, remove, fail }, async ({ page, wd }) => {
  const frames = () => page.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
  const shoot = async (name) => {
    // Painted, and a moment for the cards' images to fail (the mirror is unreachable) and give
    // way to their placeholders.
    await frames();
    await sleep(500);
    screenToPng(join(shots, `${name}.png`), await wd('GET', `/session/${page.sid}/window/rect`));
  };
  // The page's scroll offset once a scroll by key has come to rest (WebKit may animate it).
  const restingScrollTop = () =>
    page.run(`const s = document.querySelector('.scroller');
      let last = s.scrollTop;
      for (let still = 0, i = 0; still < 5 && i < 1000; i++) {
        await new Promise((r) => requestAnimationFrame(r));
        still = s.scrollTop === last ? still + 1 : 0;
        last = s.scrollTop;
      }
      return last;`);
  // What has the focus: a card (its title and its place in the list), the load-more button, or
  // another element; and whether the window shows it (WebKit brings a focused card only partly
  // into view).
  const focus = () =>
    page.exec(`const a = document.activeElement;
      if (!a || a === document.body) return { kind: 'body' };
      const r = a.getBoundingClientRect();
      const inView = r.bottom > 0 && r.top < innerHeight;
      const card = a.closest('main .grid .card');
      if (card) {
        const grid = card.closest('.grid'), box = grid.getBoundingClientRect(), style = getComputedStyle(grid);
        const columns = style.gridTemplateColumns.split(' ').length;
        const tile = card.parentElement.getBoundingClientRect();
        const row = Math.round((tile.top - box.top) / (tile.height + parseFloat(style.rowGap)));
        const column = Math.round((tile.left - box.left) / ((box.width + parseFloat(style.columnGap)) / columns));
        return { kind: 'card', title: card.querySelector('.title').textContent, index: row * columns + column, inView };
      }
      const text = a.textContent.trim();
      if (a.closest('.more')) return { kind: 'more', text, inView };
      return { kind: a.closest('nav') ? 'nav' : 'other', text, inView };`);
  const left = async () => Number(/\(([\d.,]+) /.exec((await page.text('.more button')) ?? '')?.[1]?.replace(/[.,]/g, '') ?? NaN);

  await waitFor(
    async () => (await page.exec(`return document.querySelectorAll('.recent-grid .card').length`)) === 8,
    LOAD,
    'the collection',
  );
  const rect = await wd('GET', `/session/${page.sid}/window/rect`);
  const input = inputTo('LoL Trovanta');
  // The X server hands a key to the window at once, the window to the page a moment later: the
  // page counts the keys it has seen, and a press waits until it has seen them all.
  await page.exec(`window.__keysSeen = 0;
    addEventListener('keydown', (e) => { if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) window.__keysSeen++; }, true);`);
  const press = async (...keys) => {
    const seen = await page.exec('return window.__keysSeen');
    input.key(...keys);
    await waitFor(async () => (await page.exec('return window.__keysSeen')) === seen + keys.length, STEP, `the page to see ${keys}`);
  };
  // Presses `key` until the focus is where `done` wants it; at most 300 times.
  const pressUntil = async (key, done, what) => {
    for (let i = 0; i < 300; i++) {
      await press(key);
      const f = await focus();
      if (done(f)) return f;
    }
    throw new Error(`${key} never brought the focus to ${what}`);
  };

  await check('the keys scroll the page from the start, without a click', async () => {
    assert.equal((await focus()).kind, 'body');
    const seen = [await restingScrollTop()];
    for (const key of ['Down', 'Next', 'Up', 'space']) {
      await press(key);
      seen.push(await restingScrollTop());
    }
    assert.equal(seen[0], 0);
    assert.ok(seen[1] > seen[0] && seen[2] > seen[1] && seen[3] < seen[2] && seen[4] > seen[3], `scroll offsets ${seen}`);
    await press('Home');
    assert.equal(await restingScrollTop(), 0);
  });

  let columns = 0;
  let total = 0; // the skins view's list, all pages
  await check('a focused card keeps the focus while the keys scroll it far away, and Tab goes on from it', async () => {
    await pressUntil('Tab', (f) => f.kind === 'nav' && f.text === 'Skins', 'the Skins group');
    await press('Return');
    await waitFor(async () => (await page.text('main .section-title h2')) === 'Skins', STEP, 'the skins');
    total = (await waitFor(left, LOAD, 'the load-more button')) + 96;
    columns = await page.exec(`return getComputedStyle(document.querySelector('main .grid')).gridTemplateColumns.split(' ').length`);
    const titles = await page.exec(
      `return [...document.querySelectorAll('main .grid .title')].slice(0, ${columns + 4}).map((t) => t.textContent)`,
    );
    assert.deepEqual(await pressUntil('Tab', (f) => f.kind === 'card', 'a card'), {
      kind: 'card',
      title: titles[0],
      index: 0,
      inView: true,
    });
    // The second card of the second row.
    for (let i = 0; i <= columns; i++) await press('Tab');
    assert.deepEqual(await focus(), { kind: 'card', title: titles[columns + 1], index: columns + 1, inView: true });

    for (let i = 0; i < 6; i++) await press('Next');
    assert.ok((await restingScrollTop()) > 3000);
    // The grid's window has moved away: a card beside the focused one is gone.
    await waitFor(
      async () =>
        !(await page.exec(`return [...document.querySelectorAll('main .grid .title')].map((t) => t.textContent)`)).includes(
          titles[columns + 3],
        ),
      STEP,
      'the window of cards to move away',
    );
    assert.deepEqual(await focus(), { kind: 'card', title: titles[columns + 1], index: columns + 1, inView: false });
    await press('Tab');
    await waitFor(async () => (await focus()).inView, STEP, 'the next card in view');
    assert.deepEqual(await focus(), { kind: 'card', title: titles[columns + 2], index: columns + 2, inView: true });
    await shoot('grid-pagedown-tab');
  });

  await check('"Load more" pressed by keyboard hands the focus to the first new card', async () => {
    // Backwards past the start of the page to the last control: the button. Focused, it comes into
    // view and into reach, and a page more is shown.
    await pressUntil('shift+Tab', (f) => f.kind === 'more', 'the load-more button');
    const shownBefore = await waitFor(
      async () => {
        const before = await left();
        await frames();
        await frames();
        return (await left()) === before && (await focus()).kind === 'more' && total - before;
      },
      STEP,
      'the grid to settle',
    );
    await press('Return');
    await waitFor(async () => (await left()) === total - shownBefore - 384, STEP, '384 cards more');
    await frames();
    const focused = await focus();
    assert.deepEqual(focused, { kind: 'card', title: focused.title, index: shownBefore, inView: true });
    await shoot('grid-keyboard-load-more');
  });

  await check('the open list of a select is dark like the page: cream options on the raised background', async () => {
    await press('Home');
    await restingScrollTop();
    const box = await page.exec(`const r = document.querySelector('main .toolbar.second .group:last-child select').getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };`);
    // A strip down the right edge of the list, clear of the options' texts: the list's ground and
    // its highlighted row once the toolkit has drawn them over the page.
    const strip = { x: rect.x + box.right - 8, y: rect.y + box.bottom + 2, width: 1, height: 100 };
    const colours = () => {
      const shown = screenPixels(strip);
      if (!shown) throw new Error('the X screen cannot be read (see e2e_support/screen.mjs)');
      const seen = new Map();
      for (let i = 0; i < shown.rgb.length; i += 3) {
        const hex = [...shown.rgb.subarray(i, i + 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
        seen.set(hex, (seen.get(hex) ?? 0) + 1);
      }
      return seen;
    };
    const under = JSON.stringify([...colours()]);
    input.click(rect.x + (box.left + box.right) / 2, rect.y + (box.top + box.bottom) / 2);
    await waitFor(() => JSON.stringify([...colours()]) !== under, STEP, 'the open list');
    await sleep(300); // drawn whole
    const list = colours();
    await shoot('select-open');
    input.key('Escape');
    // The ground (#0b1822, --bg-raised) and the highlighted row (#d4ad62, --gold) fill the strip,
    // but for the pixels where the two meet or the list's edge runs.
    const ground = (list.get('0b1822') ?? 0) + (list.get('d4ad62') ?? 0);
    assert.ok(ground >= 80, `colours down the list: ${JSON.stringify([...list])}`);
  });
  input.done();
});

finish(log);
