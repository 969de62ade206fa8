// Frame times of the built page in headless Chromium while the skins view scrolls through 1,000
// skin tiles, with every mirror image answered (so decoding counts). The collection is the one
// in LT_BENCH_COLLECTION (a get_collection answer saved as JSON, such as the maxed account's),
// else the typical fixture with copies of its skins up to 1,200 entries. Chromium runs without
// its frame-rate limit, so the time between two frames is what the frame took. Prints
// p50/p95/p99 and the worst frame; the goal is a p95 under 16.7 ms.
import { readFileSync } from 'node:fs';
import type { Route } from 'playwright-core';
import { afterAll, beforeAll, test } from 'vitest';
import { openPage, startHarness, type Harness } from '../src/browser/harness';
import typical from '../src/test/typical-collection.json';

let h: Harness;
beforeAll(async () => {
  h = await startHarness(['--disable-frame-rate-limit', '--disable-gpu-vsync']);
});
afterAll(async () => {
  await h?.close();
});

function collection(): unknown {
  const file = process.env.LT_BENCH_COLLECTION;
  if (file) return JSON.parse(readFileSync(file, 'utf8'));
  const skins = typical.skins.filter((s) => !s.isChroma);
  return {
    ...typical,
    skins: Array.from({ length: 1200 }, (_, i) => ({
      ...skins[i % skins.length]!,
      skinId: 1_000_000 + i,
      owned: true,
      name: `${skins[i % skins.length]!.name} ${i}`,
    })),
  };
}

const image = (route: Route) => {
  let hue = 0;
  for (const ch of route.request().url()) hue = (hue * 31 + ch.charCodeAt(0)) % 360;
  return route.fulfill({
    status: 200,
    contentType: 'image/svg+xml',
    body: `<svg xmlns="http://www.w3.org/2000/svg" width="308" height="560"><rect width="308" height="560" fill="hsl(${hue} 45% 32%)"/><circle cx="154" cy="200" r="90" fill="hsl(${(hue + 60) % 360} 60% 60%)"/></svg>`,
  });
};

const pct = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;

test('scrolling through 1,000 skin tiles', async () => {
  const status = {
    state: 'connected',
    port: 1,
    source: { kind: 'processCommandLine' },
    summoner: { gameName: 'Bench', tagLine: 'B', summonerLevel: 1, profileIconId: 1 },
  };
  const { page } = await openPage(h, { status, collection: collection() }, 'de-DE', { mirror: image });
  await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Skins', exact: true }).click();
  await page.waitForFunction(() => document.querySelectorAll('main button.card').length === 96, undefined, { timeout: 600_000 });
  // Scroll at a steady pace (like a held-down wheel) until the 1,000th card has passed the top.
  const frames: number[] = await page.evaluate(
    () =>
      new Promise<number[]>((done) => {
        const scroller = document.querySelector('.scroller')!;
        const deltas: number[] = [];
        let last = performance.now();
        const step = (now: number) => {
          deltas.push(now - last);
          last = now;
          scroller.scrollTop += 60;
          const cardsAll = document.querySelectorAll('main button.card');
          const target = cardsAll[999];
          const passed = target && target.getBoundingClientRect().bottom < 0;
          const stuck = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1 && !document.querySelector('.more');
          if (passed || stuck || deltas.length > 20_000) done(deltas.slice(1));
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
  const cards = await page.locator('main button.card').count();
  const sorted = [...frames].sort((a, b) => a - b);
  const line = `frames ${frames.length}, cards ${cards}: p50 ${pct(sorted, 50).toFixed(1)} ms, p95 ${pct(sorted, 95).toFixed(1)} ms, p99 ${pct(sorted, 99).toFixed(1)} ms, worst ${sorted.at(-1)!.toFixed(1)} ms`;
  console.log(line);
  await page.context().close();
});
