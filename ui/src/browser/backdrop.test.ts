// @vitest-environment node
//
// The page's backdrop: drawn once into a small bitmap and stretched over the window, it must look
// as the gradient it stands for, at any window size.

import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { backdropGradient } from '../lib/backdrop';
import { openPage, useHarness } from './harness';

const harness = useHarness();

// Each pixel's largest difference in any colour channel between two screenshots, decoded by the
// page itself: the largest and how many differ by more than one level.
async function difference(page: Page, a: Buffer, b: Buffer): Promise<{ most: number; overOne: number }> {
  return page.evaluate(
    async ([first, second]: string[]) => {
      const pixels = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const g = canvas.getContext('2d')!;
        g.drawImage(image, 0, 0);
        return g.getImageData(0, 0, image.width, image.height).data;
      };
      const x = await pixels(first!);
      const y = await pixels(second!);
      let most = 0;
      let overOne = 0;
      for (let i = 0; i < x.length; i += 4) {
        let d = 0;
        for (let c = i; c < i + 3; c++) d = Math.max(d, Math.abs(x[c]! - y[c]!));
        most = Math.max(most, d);
        if (d > 1) overOne++;
      }
      return { most, overOne };
    },
    [a.toString('base64'), b.toString('base64')],
  );
}

test.each([
  { width: 1280, height: 820 },
  { width: 700, height: 1100 },
])('the stretched bitmap looks as the gradient at $width x $height', async ({ width, height }) => {
  const { page, errors } = await openPage(harness(), { status: { state: 'notRunning', retryInMs: 4000 } });
  await page.setViewportSize({ width, height });
  await expect
    .poll(() => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--backdrop')))
    .toMatch(/^url\("?data:image\/png;base64,/);
  // The bitmap is stretched unfiltered; what the page shows inside the body is not.
  const rendering = await page.evaluate(() =>
    [document.documentElement, document.body, document.getElementById('app')!].map((e) => getComputedStyle(e).imageRendering),
  );
  expect(rendering).toEqual(['pixelated', 'pixelated', 'auto']);
  // Only the backdrop is painted.
  await page.addStyleTag({ content: '#app { visibility: hidden !important; }' });
  const bitmap = await page.screenshot();
  await page.evaluate((gradient) => document.documentElement.style.setProperty('--backdrop', gradient), backdropGradient());
  const gradient = await page.screenshot();
  // The gradient runs over about nine levels: a wrong centre or size would differ by several.
  const { most, overOne } = await difference(page, bitmap, gradient);
  expect(most).toBeLessThanOrEqual(2);
  expect(overOne).toBeLessThan(width * height * 0.001);
  // The page's rule paints that same gradient before the bitmap stands.
  await page.evaluate(() => document.documentElement.style.removeProperty('--backdrop'));
  expect((await difference(page, gradient, await page.screenshot())).most).toBe(0);
  // And the gradient is not the same as nothing at all.
  await page.evaluate(() => document.documentElement.style.setProperty('--backdrop', 'none'));
  expect((await difference(page, bitmap, await page.screenshot())).most).toBeGreaterThanOrEqual(6);
  expect(errors).toEqual([]);
});
