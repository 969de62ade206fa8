// @vitest-environment node
//
// The cards' placeholder art: drawn once per rarity colour and shape into a small bitmap and
// stretched over each placeholder, it must look as the gradients it stands for.

import { expect, test } from 'vitest';
import { openPage, pixelDifference, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';
import { PLACEHOLDER_SHEET_ATTRIBUTE, placeholderGradient } from '../lib/placeholder-art';

const harness = useHarness();

test.each([
  { view: 'Skins', shape: 'portrait' },
  { view: 'Chromas', shape: 'square' },
])(
  'the $view view’s $shape placeholders look as their gradients',
  async ({ view, shape }) => {
    const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: typical });
    await page.getByRole('navigation', { name: 'Sammlungskategorien' }).getByRole('button', { name: 'Skins', exact: true }).click();
    await page.getByRole('navigation', { name: 'Skins' }).getByRole('button', { name: view, exact: true }).click();
    await expect.poll(() => page.locator(`main .art.${shape} .placeholder`).count()).toBeGreaterThan(3);
    // Only the placeholders are painted, without their titles.
    await page.addStyleTag({
      content: 'body * { visibility: hidden !important; } .placeholder { visibility: visible !important; color: transparent !important; }',
    });
    const painted = () =>
      page.evaluate(() => [...document.querySelectorAll<HTMLElement>('main .placeholder')].map((p) => getComputedStyle(p).backgroundImage));
    await expect.poll(async () => (await painted()).every((b) => b.startsWith('url("data:image/png;base64,'))).toBe(true);
    // More than one rarity colour among them, so a colour taken from the wrong card would show.
    const colours = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('main .placeholder')].map((p) => getComputedStyle(p).getPropertyValue('--rarity')),
    );
    if (shape === 'portrait') expect(new Set(colours).size).toBeGreaterThan(1);
    const clip = await page.evaluate(() => {
      const r = document.querySelector('main .grid')!.getBoundingClientRect();
      return { x: r.left, y: Math.max(0, r.top), width: r.width, height: Math.min(innerHeight, r.bottom) - Math.max(0, r.top) };
    });
    const bitmaps = await page.screenshot({ clip });
    // Without the bitmaps' style sheets the placeholders' own rule paints the gradients themselves.
    await page.evaluate((attribute) => {
      for (const sheet of document.querySelectorAll<HTMLStyleElement>(`style[${attribute}]`)) sheet.sheet!.disabled = true;
    }, PLACEHOLDER_SHEET_ATTRIBUTE);
    const gradients = await page.screenshot({ clip });
    // The bitmap is stretched from fewer pixels without filtering and its colours are rounded once
    // more: a level or two apart where the glow is steepest, about a level on the whole (a
    // filtered stretch averaged a twentieth of a level of that away). A wrong centre, size or
    // colour is several levels off, tens where the glow is brightest.
    const { most, mean } = await pixelDifference(page, bitmaps, gradients);
    expect(most).toBeLessThanOrEqual(3);
    expect(mean).toBeLessThanOrEqual(1.1);
    // The rule's gradients are the module's.
    await page.evaluate(
      ([gradient]) => {
        for (const p of document.querySelectorAll<HTMLElement>('main .placeholder')) {
          const rarity = getComputedStyle(p).getPropertyValue('--rarity').trim();
          p.style.background = gradient!.replace('RARITY', rarity);
        }
      },
      [placeholderGradient('RARITY')],
    );
    expect((await pixelDifference(page, gradients, await page.screenshot({ clip }))).most).toBe(0);
    // And the gradients are not the same as no art at all.
    await page.evaluate(() => {
      for (const p of document.querySelectorAll<HTMLElement>('main .placeholder')) p.style.background = 'none';
    });
    expect((await pixelDifference(page, bitmaps, await page.screenshot({ clip }))).most).toBeGreaterThanOrEqual(10);
    expect(errors).toEqual([]);
    await page.context().close();
  },
  120_000,
);
