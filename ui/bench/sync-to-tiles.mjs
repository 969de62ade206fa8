// How long Sync takes until the skin tiles are drawn again, in the real program (the test build
// in its window under WebKitWebDriver) against the fake League client serving the account that
// owns everything. A measurement, not a test:
//   xvfb-run -a node ui/bench/sync-to-tiles.mjs --program build/test/backend/lol-trovanta-testbuild \
//     --fake build/test/tools/fake_league_client/fake-league-client --fixtures build/test/fixtures/maxed [--runs 5]
// For each run it clicks Sync in the skins view and prints the time until the collection was in
// the page's store (Sync enabled again) and until the grid showing it was painted (two frames).
import { resolve } from 'node:path';
import { openSession, sleep, startDriver, waitFor } from '../../tests/e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, stopFake } from '../../tests/e2e_support/league.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  if (i < 0 || !process.argv[i + 1]) {
    if (fallback !== undefined) return fallback;
    throw new Error(`missing ${name}`);
  }
  return process.argv[i + 1];
};
const runs = Number(arg('--runs', '5'));
const { caFile, env, remove, leagueDir } = await programHome('lt-sync-bench-');
const start = fakeLeagueClient({ binary: resolve(arg('--fake')), dir: leagueDir, fixtures: resolve(arg('--fixtures')), caFile });

const fake = await start();
const driver = await startDriver(env);
try {
  const page = await openSession(driver.wd, resolve(arg('--program')));
  const t0 = Date.now();
  await waitFor(
    async () => (await page.exec('return document.querySelectorAll(".recent-grid .card").length')) === 8,
    600000,
    'the first collection',
  );
  console.log(`start to the first collection on screen: ${Date.now() - t0} ms`);
  await page.exec(`[...document.querySelectorAll('nav button')].find((b) => ['Skins'].includes(b.textContent.trim())).click()`);
  await waitFor(async () => (await page.exec('return document.querySelectorAll("main .card").length')) === 96, 60000, 'the skins');
  const times = [];
  for (let i = 0; i < runs; i++) {
    await sleep(1000);
    // The page measures itself and leaves the result in window.__syncBench, which is polled.
    await page.exec(`
      const btn = document.querySelector('button.btn.sync');
      window.__syncBench = null;
      const t = performance.now();
      btn.click();
      // The button is enabled again once the answer is in the store; two frames later it is drawn.
      const poll = () => {
        if (btn.disabled) return setTimeout(poll, 2);
        const answered = performance.now() - t;
        requestAnimationFrame(() => requestAnimationFrame(() => {
          window.__syncBench = { answered, drawn: performance.now() - t };
        }));
      };
      setTimeout(poll, 2);`);
    const r = await waitFor(() => page.exec('return window.__syncBench'), 600000, 'the sync');
    times.push(r);
    console.log(`run ${i + 1}: collection in the store after ${r.answered.toFixed(0)} ms, tiles drawn after ${r.drawn.toFixed(0)} ms`);
  }
  const median = (k) => [...times.map((t) => t[k])].sort((a, b) => a - b)[Math.floor(times.length / 2)].toFixed(0);
  console.log(`median: in the store ${median('answered')} ms, drawn ${median('drawn')} ms`);
  await page.close().catch(() => {});
} catch (e) {
  console.error(e);
  process.exitCode = 1;
} finally {
  driver.stop();
  await stopFake(fake);
  await remove();
}
