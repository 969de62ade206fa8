// @vitest-environment node
//
// An item's art in headless Chromium, as it is painted on a card and in the detail dialog: the
// picture, a framed icon and the placeholder of a picture that failed, each in the look of its
// place (the cards' and the dialog's share one component and must not take each other's look).

import type { Page, Route } from 'playwright-core';
import { expect, test } from 'vitest';
import { openPage, screenshot, useHarness, TYPICAL_CONNECTED } from './harness';
import typical from '../test/typical-collection.json';

const harness = useHarness();

/** Answers the mirror's image requests with a small picture; Elise Feiticeira's art (60006) fails. */
async function mirror(route: Route): Promise<void> {
  if (/elise|60006/i.test(route.request().url())) return route.abort();
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="308" height="450"><rect width="308" height="450" fill="#3a5f7d"/>' +
    '<circle cx="154" cy="150" r="80" fill="#d9a441"/></svg>';
  return route.fulfill({ status: 200, contentType: 'image/svg+xml', body: svg });
}

interface Art {
  background: string;
  /** Width / height of the art box. */
  aspect: number;
  /** The picture's box in fractions of the art box, and its look. */
  picture: {
    left: number;
    top: number;
    width: number;
    height: number;
    square: boolean;
    fit: string;
    position: string;
    border: string;
    outline: string;
    outlineOffset: string;
    shadow: boolean;
    transform: string;
    filter: string;
    loading: string | null;
    decoding: string | null;
  } | null;
  placeholder: {
    text: string;
    font: string;
    color: string;
    padding: string;
    fills: boolean;
    background: string;
    bitmap: boolean;
  } | null;
}

/** The art box `selector` finds, as painted. */
function art(page: Page, selector: string): Promise<Art> {
  return page.locator(selector).evaluate((box): Art => {
    const b = box.getBoundingClientRect();
    const style = getComputedStyle(box);
    const img = box.querySelector('img');
    const placeholder = box.querySelector<HTMLElement>('.placeholder');
    const near = (x: number) => Math.round(x * 1000) / 1000;
    let picture: Art['picture'] = null;
    if (img) {
      const r = img.getBoundingClientRect();
      const s = getComputedStyle(img);
      picture = {
        left: near((r.left - b.left) / b.width),
        top: near((r.top - b.top) / b.height),
        width: near(r.width / b.width),
        height: near(r.height / b.height),
        square: Math.abs(r.width - r.height) < 0.5,
        fit: s.objectFit,
        position: s.objectPosition,
        border: s.borderTopWidth === '0px' ? 'none' : `${s.borderTopWidth} ${s.borderTopStyle} ${s.borderTopColor}`,
        outline: s.outlineStyle === 'none' ? 'none' : `${s.outlineWidth} ${s.outlineStyle} ${s.outlineColor}`,
        outlineOffset: s.outlineOffset,
        shadow: s.boxShadow !== 'none',
        transform: s.transform,
        filter: s.filter,
        loading: img.getAttribute('loading'),
        decoding: img.getAttribute('decoding'),
      };
    }
    let shown: Art['placeholder'] = null;
    if (placeholder) {
      const r = placeholder.getBoundingClientRect();
      const s = getComputedStyle(placeholder);
      shown = {
        text: placeholder.textContent ?? '',
        font: `${s.fontWeight} ${s.fontSize}`,
        color: s.color,
        padding: s.padding,
        fills: [r.left - b.left, r.top - b.top, r.width - b.width, r.height - b.height].every((d) => Math.abs(d) < 0.5),
        background: s.backgroundImage,
        bitmap: placeholder.hasAttribute('data-art'),
      };
    }
    return {
      background: style.backgroundImage === 'none' ? style.backgroundColor : style.backgroundImage.replace(/\(.*/, ''),
      aspect: b.width / b.height,
      picture,
      placeholder: shown,
    };
  });
}

const COVERS = { left: 0, top: 0, width: 1, height: 1, square: false, fit: 'cover', border: 'none', outline: 'none', shadow: false };
const FRAME = { square: true, fit: 'cover', border: '3px solid rgb(212, 173, 98)', outline: '1px solid rgb(156, 124, 69)' };
const GROUND = 'rgb(5, 14, 21)';
const cream = (alpha: number) => `color(srgb 0.952941 0.909804 0.835294 / ${alpha})`;

/** Shows the card titled `title` (searched for in the current view) and gives its art box. */
async function cardArt(page: Page, title: string): Promise<string> {
  await page.getByRole('searchbox').fill(title);
  const card = page.locator('main button.card', { hasText: title });
  await expect.poll(() => card.count()).toBe(1);
  await expect
    .poll(() => card.evaluate((c) => c.querySelector('.placeholder') !== null || (c.querySelector('img')?.complete ?? false)))
    .toBe(true);
  return `main button.card:has-text(${JSON.stringify(title)}) .art`;
}

async function openDetail(page: Page, card: string): Promise<void> {
  await page.locator(card).click();
  await expect.poll(() => page.evaluate(() => document.querySelector<HTMLDialogElement>('dialog.detail')!.open)).toBe(true);
  await expect
    .poll(() =>
      page.evaluate(() => {
        const box = document.querySelector('dialog.detail .art')!;
        return box.querySelector('.placeholder') !== null || (box.querySelector('img')?.complete ?? false);
      }),
    )
    .toBe(true);
}

async function closeDetail(page: Page): Promise<void> {
  await page.keyboard.press('Escape');
  await expect.poll(() => page.evaluate(() => document.querySelector<HTMLDialogElement>('dialog.detail')!.open)).toBe(false);
}

test('a card’s and the detail dialog’s art: picture, framed icon and placeholder, each in its own look', async () => {
  const { page, errors } = await openPage(harness(), { status: TYPICAL_CONNECTED, collection: typical }, 'en-GB', { mirror });
  // Read at rest: without transitions a hover's look holds at once.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; animation: none !important; }' });
  const nav = page.getByRole('navigation', { name: 'Collection categories' });
  await nav.getByRole('button', { name: 'Skins', exact: true }).click();
  await page.getByRole('radio', { name: 'All', exact: true }).click();

  // A skin's card: the load-screen picture covers the portrait box, anchored 22% from the top,
  // loaded lazily; hovered, it grows by 4.5%.
  const skin = typical.skins.find((s) => !s.isChroma && s.owned && s.name === 'Samira Soul Fighter')!;
  const skinCard = await cardArt(page, skin.name);
  expect(await art(page, skinCard)).toEqual({
    background: GROUND,
    aspect: expect.closeTo(308 / 450, 2),
    picture: {
      ...COVERS,
      position: '50% 22%',
      outlineOffset: '0px',
      transform: 'none',
      filter: 'none',
      loading: 'lazy',
      decoding: 'async',
    },
    placeholder: null,
  });
  await page.locator(skinCard).hover();
  expect((await art(page, skinCard)).picture!.transform).toBe('matrix(1.045, 0, 0, 1.045, 0, 0)');
  await screenshot(page, 'item-art-card');

  // In the dialog: 16:9, the splash anchored 20% from the top, loaded at once.
  await openDetail(page, skinCard);
  expect(await art(page, 'dialog.detail .art')).toEqual({
    background: GROUND,
    aspect: expect.closeTo(16 / 9, 2),
    picture: { ...COVERS, position: '50% 20%', outlineOffset: '0px', transform: 'none', filter: 'none', loading: null, decoding: null },
    placeholder: null,
  });
  await screenshot(page, 'item-art-detail');
  await closeDetail(page);

  // Not owned: the picture greyed and dark, less so on hover.
  const unowned = typical.skins.find((s) => !s.isChroma && !s.owned && !s.extra && !/elise/i.test(s.name))!;
  const unownedCard = await cardArt(page, unowned.name);
  await page.mouse.move(0, 0);
  expect((await art(page, unownedCard)).picture!.filter).toBe('grayscale(0.85) brightness(0.55)');
  await page.locator(unownedCard).hover();
  expect((await art(page, unownedCard)).picture!.filter).toBe('grayscale(0.2) brightness(0.85)');

  // A picture that failed: the title on the rarity's glow, drawn as a bitmap.
  const failedCard = await cardArt(page, 'Elise Feiticeira');
  expect(await art(page, failedCard)).toMatchObject({
    background: GROUND,
    picture: null,
    placeholder: { text: 'Elise Feiticeira', font: '600 15px', color: cream(0.8), padding: '16px', fills: true, bitmap: true },
  });
  await screenshot(page, 'item-art-card-placeholder');

  // In the dialog the placeholder is larger, on the dark ground alone.
  await openDetail(page, failedCard);
  expect(await art(page, 'dialog.detail .art')).toEqual({
    background: GROUND,
    aspect: expect.closeTo(16 / 9, 2),
    picture: null,
    placeholder: {
      text: 'Elise Feiticeira',
      font: '700 26px',
      color: cream(0.7),
      padding: '24px',
      fills: true,
      background: 'linear-gradient(135deg, rgb(13, 28, 38), rgb(5, 14, 21))',
      bitmap: false,
    },
  });
  await screenshot(page, 'item-art-detail-placeholder');
  await closeDetail(page);

  // An icon: framed, a gold-bordered square on a blue glow; on the card 64% of the box wide in its
  // middle with a shadow, growing by 3% on hover; in the dialog 70% of the box high, no shadow.
  await nav.getByRole('button', { name: 'Profile' }).click();
  const icon = typical.icons.find((i) => i.owned)!;
  const iconCard = await cardArt(page, icon.title);
  await page.mouse.move(0, 0);
  const onCard = await art(page, iconCard);
  expect(onCard).toEqual({
    background: 'radial-gradient',
    aspect: expect.closeTo(1, 2),
    picture: {
      ...FRAME,
      left: expect.closeTo(0.18, 2),
      top: expect.closeTo(0.18, 2),
      width: expect.closeTo(0.64, 2),
      height: expect.closeTo(0.64, 2),
      position: '50% 22%',
      outlineOffset: '4px',
      shadow: true,
      transform: expect.stringMatching(/^matrix\(1, 0, 0, 1, 0, -[\d.]+\)$/),
      filter: 'none',
      loading: 'lazy',
      decoding: 'async',
    },
    placeholder: null,
  });
  await page.locator(iconCard).hover();
  expect((await art(page, iconCard)).picture!.transform).toMatch(/^matrix\(1\.03, 0, 0, 1\.03, 0, -[\d.]+\)$/);
  await screenshot(page, 'item-art-icon-card');
  await openDetail(page, iconCard);
  const height = 0.7;
  const width = (0.7 * 9) / 16;
  expect(await art(page, 'dialog.detail .art')).toEqual({
    background: 'radial-gradient',
    aspect: expect.closeTo(16 / 9, 2),
    picture: {
      ...FRAME,
      left: expect.closeTo((1 - width) / 2, 2),
      top: expect.closeTo((1 - height) / 2, 2),
      width: expect.closeTo(width, 2),
      height: expect.closeTo(height, 2),
      position: '50% 20%',
      outlineOffset: '5px',
      shadow: false,
      transform: 'none',
      filter: 'none',
      loading: null,
      decoding: null,
    },
    placeholder: null,
  });
  await screenshot(page, 'item-art-icon-detail');
  await closeDetail(page);

  expect(errors).toEqual([]);
  await page.context().close();
}, 240_000);
