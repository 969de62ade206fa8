// @vitest-environment node
//
// The collection views' section titles in headless Chromium at the window widths a user meets
// (the window's least, 960 px, and two wider), in both languages: a title and its count stay on
// one line each and inside their row, and the controls that share the title's toolbar move to the
// next row rather than squeeze it ("Skin-/Augments" broken at its hyphen at 960 px in German).

import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { openPage, screenshot, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';

const harness = useHarness();

/** What is wrong with the section titles the main area shows now; empty when nothing is. */
function titleFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const lines = (el: Element) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
    };
    for (const title of document.querySelectorAll<HTMLElement>('main .section-title')) {
      const h2 = title.querySelector('h2')!;
      const name = h2.textContent;
      if (lines(h2) !== 1) faults.push(`"${name}" on ${lines(h2)} lines`);
      if (h2.scrollWidth > h2.clientWidth + 0.5) faults.push(`"${name}" overflows its heading`);
      const count = title.querySelector('.count');
      if (count?.textContent && lines(count) !== 1) faults.push(`"${name}" count on ${lines(count)} lines`);
      const box = title.getBoundingClientRect();
      for (const part of [h2, count]) {
        if (part && part.getBoundingClientRect().right > box.right + 0.5) faults.push(`"${name}" reaches out of its row`);
      }
      // The toolbar's other controls stand beside the title only where they fit, else below it.
      const toolbar = title.parentElement!;
      if (!toolbar.classList.contains('toolbar')) continue;
      for (const control of toolbar.children) {
        if (control === title) continue;
        const r = control.getBoundingClientRect();
        const below = r.top >= box.bottom - 0.5;
        const beside = r.left >= box.right - 0.5;
        if (!below && !beside) faults.push(`"${name}" overlapped by ${control.className}`);
      }
    }
    return faults;
  });
}

test.each([
  { locale: 'de-DE', nav: 'Sammlungskategorien' },
  { locale: 'en-GB', nav: 'Collection categories' },
])(
  '$locale: every section title keeps its line at 960, 1024 and 1280 px',
  async ({ locale, nav }) => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: typical }, locale);
    const groups = page.getByRole('navigation', { name: nav }).getByRole('button');
    await expect.poll(() => groups.count()).toBe(6);
    const faults: string[] = [];
    let titles = 0;
    for (const width of [960, 1024, 1280]) {
      await page.setViewportSize({ width, height: 820 });
      for (let g = 0; g < (await groups.count()); g++) {
        await groups.nth(g).click();
        const tabs = page.locator('header nav.tabs button');
        const n = await tabs.count();
        for (let t = 0; t < Math.max(n, 1); t++) {
          if (n > 0) await tabs.nth(t).click();
          const view = (await (n > 0 ? tabs.nth(t) : groups.nth(g)).textContent())!;
          titles += await page.locator('main .section-title').count();
          for (const fault of await titleFaults(page)) faults.push(`${width} px, ${view}: ${fault}`);
          if (width === 960 && view === (locale === 'de-DE' ? 'Skin-Augments' : 'Skin augments'))
            await screenshot(page, `section-title-960-${locale}`);
        }
      }
    }
    expect(faults).toEqual([]);
    // Every view with a title was seen: overview (2), skins, chromas, augments, borders, icons,
    // banners, titles, emotes, wards, finishers, eternals, passes at each width.
    expect(titles).toBe(3 * 14);
    expect(errors).toEqual([]);
    await page.context().close();
  },
  240_000,
);
