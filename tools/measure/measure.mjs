// Figures of the desktop program as a user meets them (Node 20, no packages). Not a test:
// nothing here passes or fails; it prints medians and minima. Run it under an X display and a
// D-Bus session, e.g. from the repository root:
//
//   xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \
//     node tools/measure/measure.mjs --build build/test [--runs 5] [--program PATH] [WHAT...]
//
// WHAT (default: all of them, in this order):
//   firstframe   launch to the window shown, to the page first painted in it and to its first
//                content painted, each run with a fresh home folder (so no shader or web cache):
//                tools/measure/first_frame; by turns with the bare page of `floor`, and each
//                run's figures against the bare page's run beside it
//   roundtrip    the page's own get_collection call for the maxed account, invoke to value: one
//                call at a time after a pause, and five calls back to back (the collection
//                unchanged, as the page already holds it), and one at a time with the game
//                version changed before each call (an answer the page parses)
//   idle         CPU of the program and its WebKit processes at rest, in % of one core: while
//                looking for the client, connected with the maxed collection shown, and looking
//                with the window minimized (tools/measure/minimize_window)
//   memory       PSS of the program and its WebKit processes: at rest without a client, with the
//                maxed collection loaded, after five more syncs (the Sync button), and after five
//                more that each find the collection changed
//   names-load   threads of the program while 1,000 localized_names calls wait on a mirror that
//                never answers
//   fetch-load   peak resident memory of the program (and of all its processes, sampled each
//                second) while 50 get_collection calls for the maxed account run at once
//   long-name    peak resident memory of the program and the length of the answer when the page
//                calls a command whose name is 50 MB long
//   interactions clicks in the maxed collection, each until its result is painted (two frames
//                after it): switching from the overview to the skins view, one key in the skins
//                search field, a sort, a filter chip, opening the detail dialog
//   scroll       frame times while the skins view scrolls one step a frame (p50 and p95 per run),
//                each run in a fresh program and followed at once by a scroll through the bare
//                cards of `floor` without compositing, and the two runs' p95 set against each other
//   floor        the same figures for tools/measure/bare_webview, the program's window and web
//                view with a bare page (one small pulse) and nothing of the program: first paint,
//                idle CPU, PSS at rest, and PSS holding the maxed collection's JSON parsed (taken
//                once from the program). What any page costs on this machine. And the scroll
//                frame times of a bare page of simple cards, without and with accelerated
//                compositing.
//
// The program is the test build (it trusts the fake League client's test root); --program
// names another build of it, e.g. an older one to compare. The fake League client
// (BUILD/tools/fake_league_client) serves BUILD/fixtures/maxed; the website and the mirror are
// loopback ports that never answer.
import { spawn, execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { cpSync, readFileSync, readdirSync, readlinkSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openSession, sleep, startDriver, waitFor } from '../../tests/e2e_support/webdriver.mjs';
import { fakeLeagueClient, programHome, stopFake } from '../../tests/e2e_support/league.mjs';

// ---- a process table of our own
// The program looks for the League client among all processes it can see. A fake League client
// that someone else runs on the same machine (a test elsewhere) would be found and connected to,
// and every figure "without a client" would be one with a client. Where a PID namespace can be
// made (as root), the whole measurement runs again inside one; elsewhere it runs as it is.
if (!process.env.LT_MEASURE_OWN_TABLE) {
  const ownTable = new URL('../../tests/e2e_support/own_process_table.sh', import.meta.url).pathname;
  const r = spawnSync(ownTable, [process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, LT_MEASURE_OWN_TABLE: '1' },
  });
  process.exit(r.status ?? 1);
}

// ---- arguments
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  if (i < 0) return fallback;
  const v = argv[i + 1];
  argv.splice(i, 2);
  return v;
};
const build = resolve(option('--build', 'build/test'));
const program = resolve(option('--program', join(build, 'backend/lol-trovanta-testbuild')));
const fakeBinary = resolve(option('--fake', join(build, 'tools/fake_league_client/fake-league-client')));
const fixtures = resolve(option('--fixtures', join(build, 'fixtures/maxed')));
const firstFrame = resolve(option('--first-frame', join(build, 'tools/measure/first_frame')));
const bareWebview = resolve(option('--bare', join(build, 'tools/measure/bare_webview')));
const minimizeWindow = resolve(option('--minimize', join(build, 'tools/measure/minimize_window')));
const runs = Number(option('--runs', '5'));
const all = ['firstframe', 'roundtrip', 'interactions', 'scroll', 'idle', 'memory', 'names-load', 'fetch-load', 'long-name', 'floor'];
const wanted = argv.length ? argv : all;
if (!process.env.DISPLAY) {
  console.error('measure.mjs needs an X display (run it under xvfb-run)');
  process.exit(2);
}

// ---- figures
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const summary = (xs, unit, digits = 0) =>
  `median ${median(xs).toFixed(digits)} ${unit}, min ${Math.min(...xs).toFixed(digits)} ${unit} (${xs.length} runs: ${xs
    .map((x) => x.toFixed(digits))
    .join(', ')})`;
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
const report = (what, text) => console.log(`${what.padEnd(44)} ${text}`);

// ---- processes
function statFields(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' '); // fields from the state on
}
// `root` and every process below it.
function processTree(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      parent.set(Number(name), Number(statFields(name)[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) for (const [pid, ppid] of parent) if (ppid === tree[i]) tree.push(pid);
  return tree.filter((pid) => parent.has(pid));
}
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());
function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const f = statFields(pid);
      ticks += Number(f[11]) + Number(f[12]); // utime, stime
    } catch {
      // gone
    }
  }
  return ticks / ticksPerSecond;
}
function statusValue(pid, key) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8')
    .split('\n')
    .find((l) => l.startsWith(key + ':'));
  return line ? Number(line.split(/\s+/)[1]) : NaN;
}
function pssMiB(pids) {
  let kb = 0;
  for (const pid of pids) {
    try {
      const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
        .split('\n')
        .find((l) => l.startsWith('Pss:'));
      kb += Number(line.split(/\s+/)[1]);
    } catch {
      // gone
    }
  }
  return kb / 1024;
}
// The program's process among the descendants of `root` (WebKitWebDriver starts it).
function programPid(root) {
  for (const pid of processTree(root)) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === program) return pid;
    } catch {
      // not ours to read, or gone
    }
  }
  return undefined;
}

// ---- surroundings: a fresh home, the fake League client, a mirror that never answers
// With `fake`, the fake League client runs from the start and the program trusts its root;
// without, the program trusts only the compiled-in root and finds no client.
async function surroundings({ fake = false, account = fixtures } = {}) {
  const { env, caFile, remove, leagueDir } = await programHome('lt-measure-');
  const held = [];
  const silent = createServer((socket) => held.push(socket));
  await new Promise((r) => silent.listen(0, '127.0.0.1', r));
  env.LT_TEST_MIRROR_ORIGIN = `https://127.0.0.1:${silent.address().port}`;
  let client;
  if (fake) client = await fakeLeagueClient({ binary: fakeBinary, dir: leagueDir, fixtures, caFile })(account);
  else delete env.LT_TEST_LCU_ROOT_PEM; // no root file is written without the fake
  return {
    env,
    async close() {
      if (client) await stopFake(client);
      for (const socket of held) socket.destroy();
      silent.close();
      await remove();
    },
  };
}

// The program in its window under WebDriver, with `fn({page, pid, around})`.
async function withSession(fn, { fake = false, account } = {}) {
  const around = await surroundings({ fake, account });
  const driver = await startDriver(around.env);
  try {
    const page = await openSession(driver.wd, program);
    const pid = await waitFor(async () => programPid(process.pid), 30000, 'the program process');
    try {
      return await fn({ page, pid, around });
    } finally {
      await driver.wd('DELETE', `/session/${page.sid}`).catch(() => {});
    }
  } finally {
    driver.stop();
    await around.close();
  }
}

// The program alone, as a user starts it, with `fn(pid)` (or another `executable` with `args`,
// in the same surroundings).
async function alone(fn, { fake = false, executable = program, args = [] } = {}) {
  const around = await surroundings({ fake });
  const child = spawn(executable, args, { env: around.env, stdio: 'ignore' });
  try {
    return await fn(child.pid);
  } finally {
    const gone = new Promise((r) => child.on('exit', r));
    child.kill('SIGTERM');
    await gone;
    await around.close();
  }
}

// Connected, and the page's own sync done (Sync enabled again; a page without that button gets
// half a minute).
async function connectedWithCollection(page) {
  await waitFor(async () => (await page.run(`return (await T.invoke('get_status')).state`)) === 'connected', 120000, 'the connection');
  if (!(await page.exec(`return !!document.querySelector('.btn.sync')`))) return sleep(30000);
  await waitFor(
    async () =>
      page.exec(`const b = document.querySelector('.btn.sync');
      return !b.disabled && !b.classList.contains('spinning')`),
    300000,
    "the page's first sync",
  );
}

// A copy of the maxed account whose game version can be changed: the fake client reads a
// document when it is asked for it, so the next collection answer differs in that one field.
function changingAccount() {
  const dir = mkdtempSync(join(tmpdir(), 'lt-measure-account-'));
  cpSync(fixtures, dir, { recursive: true });
  let n = 600;
  return {
    dir,
    change() {
      const version = `13.24.${n++}`;
      writeFileSync(join(dir, 'game-version.json'), JSON.stringify(version));
      return version;
    },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// ---- the measurements
// The page's part of a scroll measurement: from the top, `scroller` moves 60px each frame for
// 150 frames; the answer is the time between frames. bare_webview --cards does the same.
const scrollFrames = (scroller) => `
  const scroller = ${scroller};
  scroller.scrollTop = 0;
  await new Promise((r) => setTimeout(r, 1000));
  return await new Promise((done) => {
    const frames = [];
    let last = performance.now();
    const step = (now) => {
      frames.push(now - last);
      last = now;
      scroller.scrollTop += 60;
      if (frames.length < 150) requestAnimationFrame(step);
      else done(frames.slice(1));
    };
    requestAnimationFrame(step);
  });`;

// The frame times of one scroll through the bare page of simple cards (tools/measure/bare_webview).
async function bareCardsFrames(compositing) {
  const around = await surroundings();
  try {
    const args = ['--cards', ...(compositing ? ['--compositing'] : [])];
    const out = execFileSync(bareWebview, args, { env: around.env, stdio: ['ignore', 'pipe', 'ignore'], timeout: 120000 });
    return JSON.parse(out.toString()).frames;
  } finally {
    await around.close();
  }
}

// The skins view's scroll p95 (median of the runs), set by `scroll`; `floor` sets it against the
// bare cards' p95 of the same compositing mode when both run.
let skinsScrollP95;

const measurements = {
  async firstframe() {
    const own = { window: [], page: [], content: [] };
    const bare = { page: [], content: [] };
    const ratios = { page: [], content: [] };
    // first_frame on `executable`, in fresh surroundings: {windowMs, pageMs, contentMs}, each null
    // when it was not seen in time.
    const once = async (title, executable) => {
      const around = await surroundings();
      try {
        const r = spawnSync(firstFrame, [title, executable], { env: around.env, stdio: ['ignore', 'pipe', 'ignore'] });
        try {
          return JSON.parse(r.stdout.toString());
        } catch {
          return { windowMs: null, pageMs: null, contentMs: null }; // first_frame itself failed
        }
      } finally {
        await around.close();
      }
    };
    // The program and the bare page run by turns, the order swapped from pair to pair: the
    // machine's speed drifts between minutes, so each run is weighed against the floor of its own
    // minute, and neither side always meets the caches the other has just warmed.
    for (let i = 0; i < runs; i++) {
      let o;
      let b;
      if (i % 2 === 0) {
        o = await once('LoL Trovanta', program);
        b = await once('bare web view', bareWebview);
      } else {
        b = await once('bare web view', bareWebview);
        o = await once('LoL Trovanta', program);
      }
      if (o.windowMs !== null) own.window.push(o.windowMs);
      for (const what of ['page', 'content']) {
        const [x, y] = [o[`${what}Ms`], b[`${what}Ms`]];
        if (x !== null) own[what].push(x);
        if (y !== null) bare[what].push(y);
        if (x !== null && y !== null) ratios[what].push(x / y);
      }
    }
    const seen = (xs) => (xs.length ? summary(xs, 'ms') : `never seen in ${runs} runs`);
    const each = (xs) =>
      xs.length ? `median ${median(xs).toFixed(2)} (${xs.map((r) => r.toFixed(2)).join(', ')})` : 'no pair with both seen';
    report('window shown after launch (fresh home)', seen(own.window));
    report('page first painted after launch (fresh home)', seen(own.page));
    report('first content painted after launch', seen(own.content));
    report('bare page first painted, by turns with it', seen(bare.page));
    report('bare page content (its dot) painted', seen(bare.content));
    report("first paint / bare page's, pair by pair", each(ratios.page));
    report("first content / bare page's, pair by pair", each(ratios.content));
  },

  async roundtrip() {
    const account = changingAccount();
    const times = await withSession(
      async ({ page }) => {
        await connectedWithCollection(page);
        const out = { trip: [], parse: [], row: [], changed: [] };
        // One call at a time, each after the last one's aftermath (the web process's collection of
        // the answer's text, the program's clean-up) has had time to pass.
        for (let i = 0; i < runs; i++) {
          await sleep(2000);
          const r = await page.run(`const t0 = performance.now();
          const c = await T.invoke('get_collection');
          const ms = performance.now() - t0;
          if (!c || !Array.isArray(c.skins)) throw new Error('no collection');
          // The page's own share of it: parsing that much text (the bridge's reply is parsed alike).
          const text = JSON.stringify(c);
          const t1 = performance.now();
          JSON.parse(text);
          return { ms, parse: performance.now() - t1 };`);
          out.trip.push(r.ms);
          out.parse.push(r.parse);
        }
        // Five calls in a row, each made as soon as the last one's value is in the page, as a page
        // that fetches again at once meets them.
        for (let i = 0; i < runs; i++) {
          await sleep(2000);
          const r = await page.run(`const ms = [];
          for (let k = 0; k < 5; k++) {
            const t0 = performance.now();
            const c = await T.invoke('get_collection');
            ms.push(performance.now() - t0);
            if (!c || !Array.isArray(c.skins)) throw new Error('no collection');
          }
          return ms;`);
          out.row.push(...r);
        }
        // The collection unchanged, the bridge hands the page the value it holds; an answer that
        // differs in one field is parsed whole.
        for (let i = 0; i < runs; i++) {
          await sleep(2000);
          const version = account.change();
          out.changed.push(
            await page.run(`const t0 = performance.now();
            const c = await T.invoke('get_collection');
            if (c.gameVersion !== '${version}') throw new Error('the answer did not change');
            return performance.now() - t0;`),
          );
        }
        return out;
      },
      { fake: true, account: account.dir },
    );
    account.remove();
    report('get_collection round trip in the page (maxed)', summary(times.trip, 'ms'));
    report('the same, five calls back to back (each call)', summary(times.row, 'ms'));
    report('the same, one at a time, each answer changed', summary(times.changed, 'ms'));
    report('JSON.parse of the same collection as text', summary(times.parse, 'ms'));
  },

  async interactions() {
    const names = ['view', 'search', 'sort', 'filter', 'dialog'];
    const times = Object.fromEntries(names.map((n) => [n, []]));
    await withSession(
      async ({ page }) => {
        await connectedWithCollection(page);
        for (let i = 0; i < runs; i++) {
          const r = await page.run(`
          const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const pause = (ms) => new Promise((r) => setTimeout(r, ms));
          const until = async (cond) => { while (!cond()) await pause(0); };
          const timed = async (act, cond = () => true) => {
            await pause(400);
            const t0 = performance.now();
            act();
            await until(cond);
            await painted();
            return performance.now() - t0;
          };
          const cards = () => document.querySelectorAll('main .card').length;
          const groups = () => document.querySelectorAll('nav.groups button');
          const out = {};
          groups()[0].click();
          await until(() => cards() === 0 || !!document.querySelector('.recent-grid'));
          await painted();
          out.view = await timed(() => groups()[1].click(), () => cards() > 0);
          const search = document.querySelector('main input[type=search]');
          const type = (text) => { search.value = text; search.dispatchEvent(new Event('input', { bubbles: true })); };
          out.search = await timed(() => type('a'));
          await timed(() => type(''));
          const sort = document.querySelectorAll('main select')[2];
          const choose = (value) => { sort.value = value; sort.dispatchEvent(new Event('change', { bubbles: true })); };
          out.sort = await timed(() => choose('name'));
          await timed(() => choose('date'));
          const legacy = [...document.querySelectorAll('main .toolbar.first .group:first-child .chip')].at(-1);
          out.filter = await timed(() => legacy.click());
          await timed(() => legacy.click());
          out.dialog = await timed(() => document.querySelector('main .card').click(), () => !!document.querySelector('dialog[open] h2, dialog[open] h3'));
          await timed(() => document.querySelector('dialog[open] button').click());
          return out;`);
          for (const n of names) times[n].push(r[n]);
        }
      },
      { fake: true },
    );
    report('to the skins view, painted', summary(times.view, 'ms'));
    report('one key in the skins search, painted', summary(times.search, 'ms'));
    report('skins sorted by name, painted', summary(times.sort, 'ms'));
    report('legacy filter chip, painted', summary(times.filter, 'ms'));
    report('detail dialog opened, painted', summary(times.dialog, 'ms'));
  },

  async scroll() {
    const p50 = [];
    const p95 = [];
    const bareP95 = [];
    const ratios = [];
    // Each run scrolls a fresh program's skins view and then, right after it and with the program
    // gone, the bare cards: the machine's speed drifts by a fifth between minutes, so a run is
    // weighed against the floor of its own minute.
    for (let i = 0; i < runs; i++) {
      const frames = await withSession(
        async ({ page }) => {
          await connectedWithCollection(page);
          await page.exec(`document.querySelectorAll('nav.groups button')[1].click(); return null`);
          await sleep(2000);
          return page.run(scrollFrames("document.querySelector('.scroller')"));
        },
        { fake: true },
      );
      const bare = await bareCardsFrames(false);
      p50.push(percentile(frames, 50));
      p95.push(percentile(frames, 95));
      bareP95.push(percentile(bare, 95));
      ratios.push(p95.at(-1) / bareP95.at(-1));
    }
    report('skins view scrolling, frame time p50', summary(p50, 'ms', 1));
    report('skins view scrolling, frame time p95', summary(p95, 'ms', 1));
    report('bare cards p95 right after each run (no comp.)', summary(bareP95, 'ms', 1));
    const each = ratios.map((r) => r.toFixed(2)).join(', ');
    report('skins view p95 / bare cards p95, run by run', `median ${median(ratios).toFixed(2)} (${each})`);
    skinsScrollP95 = median(p95);
  },

  async idle() {
    const measureIdle = (fake, minimized = false) =>
      alone(
        async (pid) => {
          await sleep(fake ? 40000 : 20000); // start-up, and with a client the first sync
          if (minimized) {
            execFileSync(minimizeWindow, ['LoL Trovanta']);
            await sleep(3000);
          }
          const tree = processTree(pid);
          const before = cpuSeconds(tree);
          const t0 = Date.now();
          await sleep(20000);
          return (100 * (cpuSeconds(processTree(pid)) - before)) / ((Date.now() - t0) / 1000);
        },
        { fake },
      );
    const searching = [];
    const connected = [];
    const minimized = [];
    for (let i = 0; i < Math.min(runs, 3); i++) {
      searching.push(await measureIdle(false));
      connected.push(await measureIdle(true));
      minimized.push(await measureIdle(false, true));
    }
    report('idle CPU, looking for the client', summary(searching, '% of a core', 1));
    report('idle CPU, maxed collection shown', summary(connected, '% of a core', 1));
    report('idle CPU, looking, window minimized', summary(minimized, '% of a core', 1));
  },

  async memory() {
    const idle = [];
    const loaded = [];
    const synced = [];
    const changed = [];
    const account = changingAccount();
    for (let i = 0; i < Math.min(runs, 3); i++) {
      await withSession(async ({ pid }) => {
        await sleep(15000);
        idle.push(pssMiB(processTree(pid)));
      });
      await withSession(
        async ({ page, pid }) => {
          await connectedWithCollection(page);
          await sleep(5000);
          loaded.push(pssMiB(processTree(pid)));
          for (let s = 0; s < 5; s++) {
            await page.exec(`document.querySelector('.btn.sync').click(); return null`);
            await sleep(300);
            await connectedWithCollection(page);
          }
          await sleep(5000);
          synced.push(pssMiB(processTree(pid)));
          // Five more, each finding the collection changed (a new game version), as after
          // purchases between syncs.
          for (let s = 0; s < 5; s++) {
            account.change();
            await page.exec(`document.querySelector('.btn.sync').click(); return null`);
            await sleep(300);
            await connectedWithCollection(page);
          }
          await sleep(5000);
          changed.push(pssMiB(processTree(pid)));
        },
        { fake: true, account: account.dir },
      );
    }
    account.remove();
    report('PSS at rest, no client', summary(idle, 'MiB'));
    report('PSS with the maxed collection loaded', summary(loaded, 'MiB'));
    report('PSS after five more syncs', summary(synced, 'MiB'));
    report('PSS after five more, each answer changed', summary(changed, 'MiB'));
  },

  async 'names-load'() {
    const r = await withSession(async ({ page, pid }) => {
      await sleep(3000);
      const before = statusValue(pid, 'Threads');
      await page.exec(`for (let i = 0; i < 1000; i++)
          window.__TROVANTA__.invoke('localized_names', { lang: i % 2 ? 'de' : 'en' }).catch(() => {});
        return null`);
      let most = before;
      for (let i = 0; i < 40; i++) {
        await sleep(250);
        most = Math.max(most, statusValue(pid, 'Threads'));
      }
      return { before, most, after: statusValue(pid, 'Threads'), peak: statusValue(pid, 'VmHWM') / 1024 };
    });
    report('threads, 1,000 names calls on a silent mirror', `${r.before} before, at most ${r.most}, ${r.after} after 10 s`);
    report('peak memory, 1,000 names calls', `program ${r.peak.toFixed(0)} MiB (VmHWM)`);
  },

  async 'fetch-load'() {
    const r = await withSession(
      async ({ page, pid }) => {
        await connectedWithCollection(page);
        // Started and then polled: the answers may take minutes to arrive, or never.
        await page.exec(`const f = (window.__fetchLoad = { done: 0, failed: 0, t0: performance.now(), ms: 0, errors: [] });
        for (let i = 0; i < 50; i++)
          window.__TROVANTA__.invoke('get_collection').then(() => f.done++, (e) => {
            f.failed++;
            f.errors.push(\`call \${i} after \${((performance.now() - f.t0) / 1000).toFixed(1)} s: \${String(e).slice(0, 300)}\`);
          }).finally(() => { f.ms = performance.now() - f.t0; });
        return null`);
        const peak = { program: 0, all: 0 };
        const t0 = Date.now();
        let f;
        let ended = false;
        while (Date.now() - t0 < 30 * 60000) {
          try {
            peak.program = Math.max(peak.program, statusValue(pid, 'VmHWM') / 1024);
          } catch {
            ended = true; // the program is gone
            break;
          }
          const tree = processTree(pid);
          peak.all = Math.max(peak.all, tree.reduce((sum, p) => sum + (statusValue(p, 'VmRSS') || 0), 0) / 1024);
          f = await page.exec('return window.__fetchLoad').catch(() => undefined);
          if (f && f.done + f.failed === 50) break;
          await sleep(1000);
        }
        return { ...f, ...peak, ended, s: (Date.now() - t0) / 1000 };
      },
      { fake: true },
    );
    report(
      'peak memory, 50 get_collection at once (maxed)',
      `program ${r.program.toFixed(0)} MiB (VmHWM), all processes ${r.all.toFixed(0)} MiB (sum of RSS, sampled); ` +
        (r.ended
          ? `the program ended after ${r.s.toFixed(0)} s`
          : `${r.done} answered, ${r.failed} failed, in ${(r.ms / 1000).toFixed(1)} s`),
    );
    for (const e of r.errors ?? []) report('', `rejected: ${e}`);
  },

  async 'long-name'() {
    const r = await withSession(async ({ page, pid }) => {
      await sleep(3000);
      const before = statusValue(pid, 'VmHWM') / 1024;
      const answer = await page.run(`const name = 'x'.repeat(50 * 1024 * 1024);
        try { await T.invoke(name); return { ok: true }; }
        catch (e) { return { ok: false, length: String(e).length, head: String(e).slice(0, 40) }; }`);
      await sleep(2000);
      return { before, after: statusValue(pid, 'VmHWM') / 1024, answer };
    });
    report(
      'a 50 MB command name',
      `program peak ${r.before.toFixed(0)} MiB before, ${r.after.toFixed(0)} MiB after (VmHWM); ` +
        `answer ${r.answer.ok ? 'resolved' : `rejected, ${r.answer.length} characters: ${r.answer.head}…`}`,
    );
  },
};

measurements.floor = async () => {
  const pages = [];
  for (let i = 0; i < runs; i++) {
    const around = await surroundings();
    try {
      const out = execFileSync(firstFrame, ['bare web view', bareWebview], { env: around.env, stdio: ['ignore', 'pipe', 'ignore'] });
      pages.push(JSON.parse(out.toString()).pageMs);
    } catch {
      // first_frame saw no page colour in time: this run has no figure, the rest of the floor does.
    } finally {
      await around.close();
    }
  }
  report('bare page first painted (fresh home)', pages.length ? summary(pages, 'ms') : `never seen painted in ${runs} runs`);

  for (const compositing of [false, true]) {
    const p50 = [];
    const p95 = [];
    for (let i = 0; i < runs; i++) {
      const frames = await bareCardsFrames(compositing);
      p50.push(percentile(frames, 50));
      p95.push(percentile(frames, 95));
    }
    const how = compositing ? 'with' : 'without';
    report(`bare cards scrolling ${how} compositing, p50`, summary(p50, 'ms', 1));
    report(`bare cards scrolling ${how} compositing, p95`, summary(p95, 'ms', 1));
    // The program scrolls without compositing when there is no GPU, as here.
    if (!compositing && skinsScrollP95 !== undefined)
      report('skins view p95 / bare cards p95 (no comp.)', `${(skinsScrollP95 / median(p95)).toFixed(2)} (medians of the runs)`);
  }

  const text = await withSession(
    async ({ page }) => {
      await connectedWithCollection(page);
      return page.run(`return JSON.stringify(await T.invoke('get_collection'))`);
    },
    { fake: true },
  );
  const dir = mkdtempSync(join(tmpdir(), 'lt-floor-'));
  const file = join(dir, 'collection.json');
  writeFileSync(file, text);
  try {
    const cpu = [];
    const rest = [];
    const holding = [];
    for (let i = 0; i < Math.min(runs, 3); i++) {
      await alone(
        async (pid) => {
          await sleep(15000);
          rest.push(pssMiB(processTree(pid)));
          const before = cpuSeconds(processTree(pid));
          const t0 = Date.now();
          await sleep(20000);
          cpu.push((100 * (cpuSeconds(processTree(pid)) - before)) / ((Date.now() - t0) / 1000));
        },
        { executable: bareWebview },
      );
      await alone(
        async (pid) => {
          await sleep(15000);
          holding.push(pssMiB(processTree(pid)));
        },
        { executable: bareWebview, args: ['--json', file] },
      );
    }
    report('bare page idle CPU', summary(cpu, '% of a core', 1));
    report('bare page PSS at rest', summary(rest, 'MiB'));
    report(`bare page PSS holding ${(text.length / 1e6).toFixed(1)} MB of JSON parsed`, summary(holding, 'MiB'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
};

console.log(`program: ${program}`);
for (const what of wanted) {
  if (!measurements[what]) {
    console.error(`unknown measurement: ${what} (known: ${all.join(', ')})`);
    process.exit(2);
  }
  try {
    await measurements[what]();
  } catch (e) {
    report(what, `FAILED: ${e.message}`);
  }
}
