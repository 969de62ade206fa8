// The page's collection views end to end (Node 20, no packages):
//   node page_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --fixtures ACCOUNT_DIR --screenshots DIR
// The test build runs in its real window (1280 x 820) under WebKitWebDriver with its own HOME and
// XDG folders, against the fake League client serving the account that owns everything. The test
// waits for the collection, walks overview (at the narrowest window too), skins (loading more by
// scrolling, the detail dialog), chromas, icons, three German section titles at the narrowest
// window and the statistics (typing a rate in German), switches to English, opens the statistics,
// types a rate in English and switches to German with it, runs a raw dump of the fake client,
// and leaves a screenshot of each view. Every wait is for a condition, with limits far above what
// a slow machine needs. Screenshots come from the X screen (see e2e_support/screen.mjs) where it
// can be read, else from WebKitWebDriver.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, pathArg, skipWithoutDisplay, sleep, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, runLeagueSession } from '../e2e_support/league.mjs';
import { screenToPng } from '../e2e_support/screen.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
const shots = pathArg('--screenshots');
skipWithoutDisplay();

mkdirSync(shots, { recursive: true });
// The website and the names mirror are unreachable, so the names of the UI language fail at once
// and the client's own names stay.
const { caFile, env, remove, leagueDir } = await programHome('lt-page-e2e-');
const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile });

const LOAD = 300000; // the whole collection of an account that owns everything
const STEP = 120000; // anything the page does on its own after a click

const { check, fail, finish } = checks();
const log = await runLeagueSession({ program, startFake, env, remove, fail }, async ({ page, wd, stopFake }) => {
  const text = page.text;
  const count = (css) => page.exec(`return document.querySelectorAll(arguments[0]).length`, css);
  const click = (scope, label) => page.click(scope, label, LOAD);
  const shoot = async (name) => {
    // Two frames, so what the picture shows has been painted; then a moment for lazy images.
    await page.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
    await sleep(500);
    const file = join(shots, `${name}.png`);
    if (screenToPng(file, await wd('GET', `/session/${page.sid}/window/rect`))) return;
    // WebKitWebDriver's screenshot may hang once the view has scrolled: then no picture.
    if (await page.exec(`return document.querySelector('.scroller')?.scrollTop ?? 0`)) {
      console.log(`no screenshot ${name}: the X screen cannot be read (see e2e_support/screen.mjs)`);
      return;
    }
    writeFileSync(file, Buffer.from(await wd('GET', `/session/${page.sid}/screenshot`), 'base64'));
  };
  // Resizes the window to `width` x `height` and waits until the page has that size.
  const resize = async (width, height = 820) => {
    await wd('POST', `/session/${page.sid}/window/rect`, { width, height });
    await waitFor(
      async () => (await page.exec('return [innerWidth, innerHeight].join()')) === `${width},${height}`,
      STEP,
      `a window of ${width} x ${height}`,
    );
    await page.run('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))');
  };
  // Types `text` into the field `css` as a user does, after clearing it.
  const type = async (css, text) => {
    const found = await wd('POST', `/session/${page.sid}/element`, { using: 'css selector', value: css });
    const id = Object.values(found)[0];
    await wd('POST', `/session/${page.sid}/element/${id}/clear`, {});
    await wd('POST', `/session/${page.sid}/element/${id}/value`, { text });
  };
  // Texts of the overview's value card that do not lie inside the card's face, as drawn.
  const valueCardOverflow = () =>
    page.exec(`const face = document.querySelector('.value-card > .face');
      const f = face.getBoundingClientRect();
      const pad = getComputedStyle(face);
      const left = f.left + parseFloat(pad.paddingLeft) - 0.5, right = f.right - parseFloat(pad.paddingRight) + 0.5;
      const outside = [];
      const walker = document.createTreeWalker(face, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(n);
        for (const r of range.getClientRects())
          if (r.width > 0 && (r.left < left || r.right > right || r.top < f.top || r.bottom > f.bottom))
            outside.push(n.textContent + ' at ' + Math.round(r.left) + '..' + Math.round(r.right) + ' in ' + Math.round(left) + '..' + Math.round(right));
      }
      return outside;`);
  const key = (value) =>
    wd('POST', `/session/${page.sid}/actions`, {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value },
            { type: 'keyUp', value },
          ],
        },
      ],
    });
  // Clicks the first card once there is one.
  const openCard = () =>
    waitFor(() => page.exec(`const c = document.querySelector('main .card'); c?.click(); return !!c;`), LOAD, 'a card to click');
  const noPageScroll = async () => {
    const m = await page.exec(`const d = document.documentElement;
      return { sh: d.scrollHeight, ch: d.clientHeight, iw: innerWidth, cw: d.clientWidth, body: getComputedStyle(document.body).overflow };`);
    assert.equal(m.body, 'hidden');
    assert.ok(m.sh <= m.ch && m.iw === m.cw, `the document scrolls: ${JSON.stringify(m)}`);
  };

  await check('the overview shows the collection once it has loaded', async () => {
    await waitFor(async () => (await count('.recent-grid .card')) === 8, LOAD, 'eight recent items');
    const lang = await page.exec('return document.documentElement.lang');
    assert.ok(['de', 'en'].includes(lang), lang);
    if (lang === 'en') await click('.langs', 'DE');
    await waitFor(async () => (await text('h1')) === 'Meine Sammlung', STEP, 'German');
    assert.match(await text('.value-card .figure'), /^[\d.]+RP$/);
    assert.equal(await count('.counter'), 12);
    await noPageScroll();
    // The total of the account that owns everything, with its unit, whole at every width.
    for (const width of [960, 1024, 1280]) {
      await resize(width);
      assert.deepEqual(await valueCardOverflow(), [], `at ${width} px`);
      if (width !== 1024) {
        await page.exec(`document.querySelector('.value-card').scrollIntoView({ block: 'center' });`);
        await shoot(`overview-${width}`);
        await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
      }
    }
    await shoot('overview');
  });

  // What the load-more button says is left: the grid makes only the cards near the viewport, so
  // the cards in the document are not the cards shown.
  const left = async () => {
    const figure = /\(([\d.,]+) /.exec((await text('.more button')) ?? '')?.[1];
    return figure === undefined ? NaN : Number(figure.replace(/[.,]/g, ''));
  };

  await check('skins: a grid that grows by 96 by scrolling to its end', async () => {
    await click('nav', 'Skins');
    await waitFor(async () => (await count('main .card')) > 0, STEP, 'the skins');
    // Read within waits: a reconnection on a busy machine loads the collection afresh, and the
    // view is empty for that while.
    const line = await waitFor(() => text('.section-title .count'), LOAD, 'the count line');
    assert.match(line, /^[\d.]+ von [\d.]+ im Besitz$/, line);
    assert.match(await waitFor(() => text('.more button'), LOAD, 'the load-more button'), /^Mehr laden \([\d.]+ weitere\)$/);
    const before = await left();
    // Scrolled to the end again on every poll, in case the view was made afresh meanwhile (a
    // reconnection does that).
    await waitFor(
      async () => {
        await page.exec(`const s = document.querySelector('.scroller'); s.scrollTop = s.scrollHeight;`);
        return (await left()) <= before - 96;
      },
      STEP,
      'more skins after scrolling',
    );
    await noPageScroll();
    await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
    // The selects are drawn by the page, not by GTK: as tall as the search field, square corners.
    const fields = await page.exec(`const h = (e) => e.getBoundingClientRect().height;
      const search = h(document.querySelector('main input[type="search"]'));
      return [...document.querySelectorAll('main select')].map((s) => [Math.abs(h(s) - search) <= 0.5, getComputedStyle(s).borderTopLeftRadius]);`);
    assert.deepEqual(fields, [
      [true, '0px'],
      [true, '0px'],
      [true, '0px'],
    ]);
    await shoot('skins');
  });

  await check('a skin card opens the detail dialog; Escape and the close button close it', async () => {
    const title = await waitFor(() => text('main .card .title'), LOAD, 'a skin card');
    await openCard();
    await waitFor(() => page.exec(`return document.querySelector('dialog.detail')?.open`), STEP, 'the dialog');
    assert.equal(await text('dialog.detail h2'), title);
    assert.match(await text('dialog.detail dl'), /Wert/);
    await shoot('detail');
    await key('\uE00C');
    await waitFor(async () => !(await page.exec(`return document.querySelector('dialog.detail').open`)), STEP, 'Escape to close');
    assert.equal(await count('dialog.detail .panel'), 0);
    await openCard();
    await waitFor(() => page.exec(`return document.querySelector('dialog.detail')?.open`), STEP, 'the dialog again');
    await page.exec(`document.querySelector('dialog.detail button.close').click();`);
    await waitFor(async () => (await count('dialog.detail .panel')) === 0, STEP, 'the close button to close');
  });

  await check('chromas and icons', async () => {
    await click('nav[aria-label="Skins"]', 'Chromas');
    await waitFor(async () => (await count('main .card')) > 0 && (await text('main .section-title h2')) === 'Chromas', STEP, 'the chromas');
    await shoot('chromas');
    await click('nav', 'Profil');
    await waitFor(async () => (await count('main .card')) > 0 && (await text('main .section-title h2')) === 'Icons', STEP, 'the icons');
    assert.equal(await text('main .section-title h2'), 'Icons');
    await shoot('icons');
  });

  // Titles broke at their hyphens at the narrowest window ("Skin-/Augments"): each keeps its line,
  // and the controls beside it go to the next row where the row is too narrow for both.
  await check('at 960 px the German section titles keep one line each', async () => {
    await resize(960);
    try {
      for (const [group, tab] of [
        ['Skins', 'Skin-Augments'],
        ['Im Spiel', 'Ward-Skins'],
        ['Fortschritt', 'Event-Pässe'],
      ]) {
        await click('nav', group);
        await click('header nav.tabs', tab);
        await waitFor(async () => (await text('main .section-title h2')) === tab, STEP, tab);
        const m = await page.exec(`const title = document.querySelector('main .section-title');
          const lines = (el) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
          };
          const box = title.getBoundingClientRect();
          const apart = [...title.parentElement.children].filter((c) => c !== title).every((c) => {
            const r = c.getBoundingClientRect();
            return r.top >= box.bottom - 0.5 || r.left >= box.right - 0.5;
          });
          return { title: lines(title.querySelector('h2')), count: lines(title.querySelector('.count')), apart };`);
        assert.deepEqual(m, { title: 1, count: 1, apart: true }, tab);
        if (tab === 'Skin-Augments') await shoot('section-title-960-de');
      }
    } finally {
      await resize(1280);
    }
  });

  await check('statistics in German: a rate typed with a decimal comma', async () => {
    await click('nav', 'Statistik');
    await waitFor(async () => (await count('.blocks .bar-row')) > 0, STEP, 'the statistics');
    assert.equal(await page.exec(`return document.querySelector('.rate input[aria-label="€"]').value`), '10,99');
    await type('.rate input[aria-label="€"]', '4,99');
    await waitFor(
      async () => (await page.exec(`return localStorage.getItem('rpRate')`)) === '{"rp":1380,"eur":4.99}',
      STEP,
      'the rate 1380 RP = 4.99 €',
    );
    assert.equal(await page.exec(`return document.querySelector('.rate input[aria-label="€"]').value`), '4,99');
    const ranks = await page.exec(
      `return [...document.querySelectorAll('.blocks > section')[3].querySelectorAll('li')].map((li) => li.textContent.trim().split(' ')[0])`,
    );
    assert.deepEqual(ranks, ['1.', '2.', '3.', '4.', '5.', '6.', '7.', '8.', '9.', '10.']);
    await page.exec(`document.querySelector('.rate').scrollIntoView({ block: 'end' });`);
    await shoot('stats-de');
    await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
  });

  await check('in English, the statistics', async () => {
    await click('.langs', 'EN');
    await waitFor(async () => (await text('h1')) === 'My Collection', STEP, 'English');
    await click('nav', 'Statistics');
    await waitFor(async () => (await count('.blocks .bar-row')) > 0, STEP, 'the statistics');
    const headings = await page.exec(`return [...document.querySelectorAll('main h3')].map((h) => h.textContent)`);
    assert.deepEqual(headings.slice(0, 5), [
      'Distribution by rarity',
      'Most skins per champion',
      'Value per champion',
      'Most expensive skins',
      'Mythic & Prestige',
    ]);
    assert.match(await text('.rate p'), /Total: [\d,]+ RP ≈ €[\d,]+$/);
    await noPageScroll();
    await shoot('stats');
  });

  // What was typed is read once, in the language it was typed in: an English "2,800" read again
  // in German would be 2.8 RP, and every euro figure a thousandfold.
  await check('a language switch right after typing a rate shows the same rate in German', async () => {
    await type('.rate input[aria-label="RP"]', '2,800');
    await waitFor(
      async () => (await page.exec(`return localStorage.getItem('rpRate')`)) === '{"rp":2800,"eur":4.99}',
      STEP,
      'the rate 2800 RP = 4.99 €',
    );
    await click('.langs', 'DE');
    try {
      await waitFor(async () => (await text('h1')) === 'Meine Sammlung', STEP, 'German');
      assert.equal(await page.exec(`return document.querySelector('.rate input[aria-label="RP"]').value`), '2800');
      assert.equal(await page.exec(`return document.querySelector('.rate input[aria-label="€"]').value`), '4,99');
      assert.equal(await page.exec(`return localStorage.getItem('rpRate')`), '{"rp":2800,"eur":4.99}');
      const total = /Gesamt: ([\d.]+) RP ≈ (.+)$/.exec(await text('.rate p'));
      assert.ok(total, await text('.rate p'));
      const euros = (Number(total[1].replace(/\./g, '')) * 4.99) / 2800;
      const digits = euros < 1000 ? 2 : 0;
      const format = { style: 'currency', currency: 'EUR', minimumFractionDigits: digits, maximumFractionDigits: digits };
      assert.equal(total[2], new Intl.NumberFormat('de-DE', format).format(euros));
      await page.exec(`document.querySelector('.rate').scrollIntoView({ block: 'end' });`);
      await shoot('stats-switched-de');
    } finally {
      // The checks after this one read English.
      await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
      await click('.langs', 'EN');
      await waitFor(async () => (await text('h1')) === 'My Collection', STEP, 'English again');
    }
  });

  await check('a raw dump of the fake client: its two tables apart at 1280 and 1024 px', async () => {
    await click('header', 'Diagnostics');
    await click('main', 'Start dump');
    await waitFor(async () => (await count('.dump-result .endpoints tbody tr')) > 0, LOAD, 'the dump result');
    try {
      for (const width of [1280, 1024]) {
        await resize(width);
        const m = await page.exec(`const box = (css) => document.querySelector(css).getBoundingClientRect();
        const inv = box('.dump-result .inventory table'), end = box('.dump-result .endpoints table');
        const panel = box('.dump-result > .face'), s = document.querySelector('.scroller');
        return { gap: Math.round(end.left - inv.right), inside: end.right <= panel.right, sideways: s.scrollWidth > s.clientWidth };`);
        assert.ok(m.gap >= 24 && m.inside && !m.sideways, `at ${width} px: ${JSON.stringify(m)}`);
        await page.exec(`document.querySelector('.dump-result').scrollIntoView({ block: 'start' });`);
        await shoot(`diagnostics-${width}`);
      }
    } finally {
      await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
      await resize(1280);
      // Back to a view that gives way to the offline screen.
      await click('nav', 'Overview');
    }
  });

  // Without the League client the page gives way to its offline screen.
  await check('the offline screen fits the window without a page scroll bar', async () => {
    await stopFake();
    await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'notRunning', STEP, 'not running');
    await waitFor(async () => (await text('.offline h2')) === 'League client not found', STEP, 'the offline panel');
    await page.exec(`document.querySelector('.scroller').scrollTop = 0;`);
    await noPageScroll();
    // At the window's opening size the offline screen fits without scrolling at all.
    const fits = await page.exec(`const s = document.querySelector('.scroller');
      return [innerWidth, innerHeight, s.scrollHeight <= s.clientHeight];`);
    assert.deepEqual(fits, [1280, 820, true]);
    await shoot('offline');
  });
});

finish(log);
