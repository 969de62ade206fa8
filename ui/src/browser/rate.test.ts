// @vitest-environment node
//
// The statistics view's RP-to-euro rate in headless Chromium: what the user types is read once, in
// the language it was typed in, and a language switch in the middle of an edit or after it only
// shows the same numbers in the new language's form; a refused entry keeps the rate and says why.

import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { openPage, screenshot, squeeze, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';

const harness = useHarness();

const stored = (page: Page) => page.evaluate(() => localStorage.getItem('rpRate'));
const total = (page: Page) =>
  page
    .locator('.rate p.hint')
    .textContent()
    .then((t) => squeeze((t ?? '').replace(/[\u00a0\u202f]/g, ' ')).replace(/^.*(Total|Gesamt)/, '$1'));

/** Whether the field is marked refused, and the text its description and error message name. */
async function refusal(page: Page, label: string): Promise<{ invalid: string | null; reason: string | null; border: string }> {
  return page.getByRole('textbox', { name: label, exact: true }).evaluate((input) => {
    const id = input.getAttribute('aria-describedby');
    if (id !== input.getAttribute('aria-errormessage')) throw new Error('description and error message differ');
    const reason = id ? document.getElementById(id) : null;
    // The reason is on screen, not only in the accessibility tree.
    if (reason && reason.getBoundingClientRect().height === 0) throw new Error('the reason is not shown');
    return {
      invalid: input.getAttribute('aria-invalid'),
      reason: reason?.textContent ?? null,
      border: getComputedStyle(input).borderTopColor,
    };
  });
}

const ERR = 'rgb(255, 107, 107)';

test('a language switch during an edit and after it keeps the rate; refused entries say why', async () => {
  const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: typical }, 'en-GB');
  await page.getByRole('navigation', { name: 'Collection categories' }).getByRole('button', { name: 'Statistics' }).click();
  const rp = page.getByRole('textbox', { name: 'RP', exact: true });
  const eur = page.getByRole('textbox', { name: '€', exact: true });
  await expect.poll(() => total(page)).toBe('Total: 175,995 RP ≈ €1,402');

  // English "1,380" is 1380. Still in the field, the switch to German shows the same number in
  // German form; read again in German it would be 1.38 and every euro figure a thousandfold.
  await rp.fill('1,380');
  await eur.fill('4.99');
  await expect.poll(() => stored(page)).toBe('{"rp":1380,"eur":4.99}');
  await page.getByRole('radio', { name: 'DE', exact: true }).click();
  await expect.poll(() => total(page)).toBe('Gesamt: 175.995 RP ≈ 636,39 €');
  expect([await rp.inputValue(), await eur.inputValue()]).toEqual(['1380', '4,99']);
  expect(await stored(page)).toBe('{"rp":1380,"eur":4.99}');
  await page.locator('.rate').scrollIntoViewIfNeeded();
  await screenshot(page, 'rate-switched-de');

  // After the switch: typed in German, shown in English, the same rate.
  await rp.fill('2.800');
  await expect.poll(() => stored(page)).toBe('{"rp":2800,"eur":4.99}');
  await page.getByRole('radio', { name: 'EN', exact: true }).click();
  await expect.poll(() => total(page)).toBe('Total: 175,995 RP ≈ €313.65');
  expect([await rp.inputValue(), await eur.inputValue()]).toEqual(['2800', '4.99']);

  // RP come whole: "1380,5" is refused, the rate stays, and the field says why, in the language
  // shown, across a switch, until it holds a number again.
  expect(await refusal(page, 'RP')).toEqual({ invalid: null, reason: null, border: 'rgb(156, 124, 69)' });
  await rp.fill('1380,5');
  await expect.poll(() => refusal(page, 'RP')).toEqual({ invalid: 'true', reason: 'Whole RP only, e.g. 1380.', border: ERR });
  await page.getByRole('radio', { name: 'DE', exact: true }).click();
  await expect.poll(() => refusal(page, 'RP')).toEqual({ invalid: 'true', reason: 'Nur ganze RP, z. B. 1380.', border: ERR });
  expect(await rp.inputValue()).toBe('1380,5');
  expect(await total(page)).toBe('Gesamt: 175.995 RP ≈ 313,65 €');
  expect(await stored(page)).toBe('{"rp":2800,"eur":4.99}');
  await page.locator('.rate').scrollIntoViewIfNeeded();
  await screenshot(page, 'rate-refused-de');

  // A cleared euro field changes nothing either.
  await eur.fill('');
  await expect.poll(() => refusal(page, '€')).toEqual({ invalid: 'true', reason: 'Trag den Preis in Euro ein.', border: ERR });
  await rp.fill('1.380');
  await eur.fill('10,99');
  await expect.poll(() => refusal(page, 'RP')).toEqual({ invalid: null, reason: null, border: 'rgb(156, 124, 69)' });
  expect((await refusal(page, '€')).invalid).toBeNull();
  await expect.poll(() => stored(page)).toBe('{"rp":1380,"eur":10.99}');

  // What was stored is what the next start reads.
  await rp.fill('2800');
  await page.getByRole('radio', { name: 'EN', exact: true }).click();
  await page.reload();
  await page.getByRole('navigation', { name: 'Collection categories' }).getByRole('button', { name: 'Statistics' }).click();
  await expect.poll(() => total(page)).toBe('Total: 175,995 RP ≈ €690.78');
  expect([await rp.inputValue(), await eur.inputValue()]).toEqual(['2800', '10.99']);
  expect(errors).toEqual([]);
  await page.context().close();
}, 240_000);
