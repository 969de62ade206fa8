// Answers that reach the page long after the call (Node 20, no packages):
//   node late_reply_e2e.mjs --program TESTBUILD --fake FAKE_CLIENT --website FAKE_WEBSITE --fixtures ACCOUNT_DIR
// Slow answers are ordinary: a dump waits out the client's time-out for an endpoint the client
// never answers, and the website may take up to its own limit. Meanwhile the page is idle, and
// WebKit drops the JavaScript context it keeps for the page's messages once they have been idle
// for about ten seconds; an answer must not depend on that context. The test build runs in its
// real window under WebKitWebDriver against the fake League client, which holds one endpoint of
// the dump unanswered, and the fake website, which answers every request half a minute late.
// Several rounds of a raw dump and a link challenge made together: each call gets its own
// answer, late, and the program answers at once afterwards. In one round the page is reloaded
// while the calls wait: their answers then reach no page, and the new page's calls are answered
// as before. Then 200 collection calls at once, answered one after another. Last, the window
// closes while a call waits, and the program ends.
//
// A use of freed memory in the program (or in WebKit on its behalf) shows only when that memory
// has been used again meanwhile, which is up to chance. So the program runs with WebKit's own
// allocator replaced by the C library's (Malloc=1), which overwrites freed memory at once
// (MALLOC_PERTURB_): such a fault then ends the program in the round after it happened.
import { existsSync, readdirSync, readlinkSync, readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { checks, pathArg, skipWithoutDisplay, sleep, waitFor } from '../e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, runLeagueSession } from '../e2e_support/league.mjs';
import { startFakeWebsite } from '../e2e_support/website.mjs';

const program = pathArg('--program');
const fixtures = pathArg('--fixtures');
skipWithoutDisplay();

// Beyond the ten seconds after which WebKit lets go, and beyond the ten more its check for that
// may take to come round; well within the program's limit for the website (60 s).
const WEBSITE_DELAY_MS = 30000;
// An endpoint of the dump that nothing else asks for.
const HELD = '/lol-honor-v2/v1/profile';
const ROUNDS = 4;
const RELOADED_ROUND = 2;
const PATIENCE = 180000; // anything the program does, on the busiest machine, beyond the delays

const summoner = JSON.parse(readFileSync(join(fixtures, 'current-summoner.json'), 'utf8'));
const riotId = `${summoner.gameName}#${summoner.tagLine}`;

const { home, caFile, env, remove, leagueDir } = await programHome('lt-late-reply-e2e-');
const webCaFile = join(home, 'website-root.pem');
env.LT_TEST_WEB_ROOT_PEM = webCaFile;
env.Malloc = '1';
env.MALLOC_PERTURB_ = '165';
const dumps = join(home, 'data', 'dev.corvelle.loltrovanta', 'dumps');
// The dump folders with a manifest, i.e. the dumps that have ended.
const endedDumps = () => (existsSync(dumps) ? readdirSync(dumps).filter((d) => existsSync(join(dumps, d, 'manifest.json'))) : []);
const startedDumps = () => (existsSync(dumps) ? readdirSync(dumps) : []);
// The running program's process ids (the test runs in a process table of its own where it can).
const programPids = () =>
  readdirSync('/proc').filter((p) => {
    try {
      return /^\d+$/.test(p) && realpathSync(readlinkSync(`/proc/${p}/exe`)) === realpathSync(program);
    } catch {
      return false;
    }
  });

const startFake = fakeLeagueClient({ binary: pathArg('--fake'), dir: leagueDir, fixtures, caFile, more: [`--hold=${HELD}`] });
let website;
const { check, fail, finish } = checks();
const log = await runLeagueSession(
  {
    program,
    startFake,
    env,
    remove,
    fail,
    prepare: async () => {
      website = await startFakeWebsite(pathArg('--website'), webCaFile, { delayMs: WEBSITE_DELAY_MS });
      env.LT_TEST_WEBSITE_BASE_URL = website.baseUrl;
    },
    cleanup: () => website?.stop(),
  },
  async ({ page, wd }) => {
    // Starts a raw dump and a link challenge together; each answer is kept in the page as JSON
    // text (WebDriver's own transfer does not keep member order) with the time since the call.
    // The calls are read back by polling: one WebDriver script may not run as long as they wait.
    const startCalls = () =>
      page.exec(`const T = window.__TROVANTA__;
        const t0 = performance.now();
        const settle = (p) => p.then((v) => ({ value: JSON.stringify(v), after: performance.now() - t0 }),
                                     (e) => ({ error: String(e), after: performance.now() - t0 }));
        window.__answers = null;
        window.__calls = Promise.all([T.invoke('run_raw_dump', { anonymize: true, quick: true }), T.invoke('link_start')].map(settle))
          .then((answers) => { window.__answers = answers; });
        return true;`);
    // Polls a page expression until it has a value; an error of WebDriver's (the program gone)
    // ends the wait at once.
    const pageValue = async (expression, ms, what) => {
      for (const end = Date.now() + ms; ; await sleep(200)) {
        const value = await page.exec(`return ${expression}`);
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      }
    };
    const answers = () => pageValue('window.__answers', PATIENCE + WEBSITE_DELAY_MS, 'the answers');
    const answeredAtOnce = async () => {
      const info = await page.run(`return await T.invoke('app_info')`);
      assert.match(info.version, /^\d+\.\d+\.\d+/);
      assert.equal((await page.run(`return await T.invoke('get_status')`)).state, 'connected');
    };
    const checkAnswers = ([dump, link], dumpsBefore) => {
      assert.equal(dump.error, undefined, 'the dump answered');
      const result = JSON.parse(dump.value);
      const held = result.entries.find((e) => e.path === HELD);
      assert.ok(held && !held.ok && held.status === null && held.error, JSON.stringify(held));
      assert.ok(result.okCount > 0 && result.entries.length === result.total, 'the other endpoints answered');
      assert.equal(endedDumps().length, dumpsBefore + 1);
      assert.equal(link.error, undefined, 'link_start answered');
      const challenge = JSON.parse(link.value);
      assert.deepEqual([challenge.iconId, challenge.riotId], [29, riotId]);
      // The fake's delay is a lower bound: the answer cannot come sooner.
      assert.ok(link.after >= WEBSITE_DELAY_MS, `link_start answered after ${link.after} ms`);
    };

    await check('the program is connected and answers at once', async () => {
      await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'connected', PATIENCE, 'connected');
      await answeredAtOnce();
    });

    for (let round = 1; round <= ROUNDS; round++) {
      if (round === RELOADED_ROUND) {
        await check(`round ${round}: the page reloads while a dump and a link challenge wait; their answers reach no page`, async () => {
          const started = startedDumps().length;
          const ended = endedDumps().length;
          const asked = website.sent('/api/v1/link/start').length;
          // The challenge an earlier round's call left pending; this round's replaces it.
          const pending = async () =>
            JSON.parse(await page.run(`return JSON.stringify(await T.invoke('account_status', { online: false }))`)).pending;
          const earlier = await pending();
          await startCalls();
          // Both calls have reached the program before the page goes.
          await waitFor(() => website.sent('/api/v1/link/start').length > asked && startedDumps().length > started, PATIENCE, 'both calls');
          await wd('POST', `/session/${page.sid}/refresh`, {});
          await waitFor(() => page.exec('return !!window.__TROVANTA__ && window.__calls === undefined'), PATIENCE, 'the new page');
          await answeredAtOnce();
          // The dump has answered the page that is gone; the link challenge comes later still.
          await waitFor(() => endedDumps().length > ended, PATIENCE + WEBSITE_DELAY_MS, 'the dump to end');
          await waitFor(
            async () => JSON.stringify(await pending()) !== JSON.stringify(earlier),
            PATIENCE + WEBSITE_DELAY_MS,
            'the link challenge to be answered',
          );
          await answeredAtOnce();
        });
        continue;
      }
      await check(`round ${round}: a dump and a link challenge answered late, each with its own result`, async () => {
        const before = endedDumps().length;
        await startCalls();
        const [dump, link] = await answers();
        console.log(
          `round ${round}: the dump answered after ${Math.round(dump.after)} ms, the link challenge after ${Math.round(link.after)} ms`,
        );
        checkAnswers([dump, link], before);
        await answeredAtOnce();
      });
    }

    await check('200 collection calls at once each answer with the same collection', async () => {
      // Started here and read when all have answered: together they may take longer than one
      // WebDriver script may run.
      await page.exec(`const T = window.__TROVANTA__;
        let first;
        window.__collections = null;
        Promise.all(Array.from({ length: 200 }, () => T.invoke('get_collection').then((c) => {
          const text = JSON.stringify(c);
          first ??= text;
          return text === first;
        }, String))).then((answers) => {
          window.__collections = [answers.length, answers.filter((same) => same === true).length, JSON.parse(first).skins.length];
        });
        return true;`);
      const [answered, same, skins] = await pageValue('window.__collections', 4 * PATIENCE, 'the 200 answers');
      assert.deepEqual([answered, same], [200, 200]);
      assert.ok(skins > 0, 'the collection holds skins');
      await answeredAtOnce();
    });

    await check('the window closes while a call waits, and the program ends', async () => {
      const pids = programPids();
      assert.equal(pids.length, 1, `the program's processes: ${pids}`);
      const asked = website.sent('/api/v1/link/start').length;
      await page.exec(`window.__TROVANTA__.invoke('link_start').catch(() => {}); return true;`);
      await waitFor(() => website.sent('/api/v1/link/start').length > asked, PATIENCE, 'the call');
      await wd('DELETE', `/session/${page.sid}`);
      await waitFor(
        () => !existsSync(`/proc/${pids[0]}`) || readFileSync(`/proc/${pids[0]}/stat`, 'utf8').includes(') Z '),
        PATIENCE,
        'the program to end',
      );
    });
  },
);

finish(log);
