// @vitest-environment node
//
// The page's backdrop: drawn once into a small bitmap and stretched over the window, it must look
// as the gradient it stands for, at any window size.

import { expect, test } from 'vitest';
import { backdropGradient } from '../lib/backdrop';
import { openPage, pixelDifference, useHarness } from './harness';

const harness = useHarness();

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
  const { most, overOne } = await pixelDifference(page, bitmap, gradient);
  expect(most).toBeLessThanOrEqual(2);
  expect(overOne).toBeLessThan(width * height * 0.001);
  // The page's rule paints that same gradient before the bitmap stands.
  await page.evaluate(() => document.documentElement.style.removeProperty('--backdrop'));
  expect((await pixelDifference(page, gradient, await page.screenshot())).most).toBe(0);
  // And the gradient is not the same as nothing at all.
  await page.evaluate(() => document.documentElement.style.setProperty('--backdrop', 'none'));
  expect((await pixelDifference(page, bitmap, await page.screenshot())).most).toBeGreaterThanOrEqual(6);
  expect(errors).toEqual([]);
});

test('the bitmap is drawn only after the first frame that shows the page', async () => {
  // Its drawing, encoding and decoding would hold up the first paint; the gradient stands meanwhile.
  const { page, errors } = await openPage(harness(), { status: { state: 'notRunning', retryInMs: 4000 } }, 'de-DE', {
    init: () => {
      const order: string[] = [];
      const w = window as unknown as { __order: string[]; OffscreenCanvas: typeof OffscreenCanvas };
      w.__order = order;
      const Canvas = w.OffscreenCanvas;
      w.OffscreenCanvas = class extends Canvas {
        constructor(width: number, height: number) {
          super(width, height);
          order.push('drawing');
        }
      };
      new MutationObserver((records, observer) => {
        if (!records.some((r) => (r.target as Element).id === 'app' && r.addedNodes.length)) return;
        observer.disconnect();
        order.push('page');
        requestAnimationFrame(() => order.push('frame'));
      }).observe(document, { subtree: true, childList: true });
    },
  });
  await expect
    .poll(() => page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--backdrop')))
    .toMatch(/^url\("?data:image\/png;base64,/);
  expect(await page.evaluate(() => (window as unknown as { __order: string[] }).__order)).toEqual(['page', 'frame', 'drawing']);
  expect(errors).toEqual([]);
});
