import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, test } from 'vitest';
import { appStore, DEFAULT_RATE } from '../lib/app.svelte';
import { languageStore } from '../lib/language.svelte';
import type { OwnedSkin } from '../lib/bindings';
import { cosmetic, skin } from '../test/fixtures';
import { cosmeticTile, skinTile } from '../lib/tiles';
import DetailDialog from './DetailDialog.svelte';

afterEach(() => {
  cleanup();
  flushSync(() => {
    appStore.detail = null;
  });
  appStore.rate = DEFAULT_RATE;
  languageStore.lang = 'de';
});

function open(over: Partial<OwnedSkin> = {}) {
  const view = render(DetailDialog);
  const dialog = view.container.querySelector('dialog')!;
  flushSync(() => {
    appStore.detail = skinTile(skin(over));
  });
  return { ...view, dialog };
}

const plain = (s: string | null | undefined) =>
  (s ?? '')
    .replace(/[\u00a0\u202f]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();

describe('opening and closing', () => {
  test('a tile opens the dialog; a new tile while open only changes the content', () => {
    const { dialog } = open({ name: 'First' });
    expect(dialog.open).toBe(true);
    flushSync(() => {
      appStore.detail = skinTile(skin({ name: 'Second' }));
    });
    expect(dialog.open).toBe(true);
    expect(dialog.querySelector('h2')).toHaveTextContent('Second');
  });

  test.each([
    { how: 'the close button', act: (d: HTMLDialogElement) => fireEvent.click(d.querySelector('button.close')!) },
    { how: 'a click on the backdrop', act: (d: HTMLDialogElement) => fireEvent.click(d) },
    // Escape makes the browser close the dialog, which raises its close event.
    { how: 'Escape', act: (d: HTMLDialogElement) => d.close() },
  ])('$how closes it and clears the detail', async ({ act }) => {
    const { dialog } = open();
    await act(dialog);
    flushSync();
    expect(appStore.detail).toBeNull();
    expect(dialog.open).toBe(false);
    expect(dialog.querySelector('.panel')).toBeNull();
  });

  test('a click inside the panel does not close it', async () => {
    const { dialog } = open();
    await fireEvent.click(dialog.querySelector('h2')!);
    await fireEvent.click(dialog.querySelector('.art')!);
    expect(appStore.detail).not.toBeNull();
    expect(dialog.open).toBe(true);
  });

  test('the close button is named in the UI language', () => {
    languageStore.lang = 'en';
    const { dialog } = open();
    expect(dialog.querySelector('button.close')).toHaveAccessibleName('Close');
    expect(dialog.querySelector('button.close')).toHaveTextContent('×');
  });

  test('a failed large image shows the placeholder until the next opening', async () => {
    const { dialog } = open({ splashUrl: 'https://img.invalid/s.jpg', name: 'Spirit Blossom Ahri' });
    await fireEvent.error(dialog.querySelector('.art img')!);
    expect(dialog.querySelector('.placeholder')).toHaveTextContent('Spirit Blossom Ahri');
    flushSync(() => {
      appStore.detail = null;
    });
    flushSync(() => {
      appStore.detail = skinTile(skin({ splashUrl: 'https://img.invalid/s.jpg' }));
    });
    expect(dialog.querySelector('.art img')).not.toBeNull();
  });
});

describe('content', () => {
  test.each([
    {
      what: 'owned RP skin',
      lang: 'de' as const,
      over: { purchaseDate: '2024-01-02T12:00:00Z', isLegacy: true },
      rows: ['Erhalten', '02.01.2024', 'Wert', '1.350 RP ≈ 10,75 € Shop-Preis'],
      tags: ['Legacy'],
    },
    {
      what: 'received before the year 1000: four-digit year',
      lang: 'en' as const,
      over: { purchaseDate: '0999-01-01T12:00:00Z' },
      rows: ['Received', '01/01/0999', 'Value', '1,350 RP ≈ €10.75 Shop price'],
      tags: [],
    },
    {
      what: 'unowned: no received line, the dimmed tag',
      lang: 'en' as const,
      over: { owned: false, purchaseDate: null },
      rows: ['Value', '1,350 RP ≈ €10.75 Shop price'],
      tags: ['Not owned'],
    },
    {
      what: 'owned without a date',
      lang: 'en' as const,
      over: { purchaseDate: null, price: { amount: 125, currency: 'MYTHIC_ESSENCE', source: 'SHOP' }, special: 'MYTHIC' },
      rows: ['Received', '–', 'Value', '125 ME Shop price· Mythic, counted separately'],
      tags: [],
    },
    {
      what: 'special without a price',
      lang: 'de' as const,
      over: { price: null, special: 'PRESTIGE', purchaseDate: '2018-05-17T00:00:00Z' },
      rows: ['Erhalten', '17.05.2018', 'Wert', 'Prestige, nicht für RP erhältlich wird im Trovanta separat ausgewiesen'],
      tags: [],
    },
  ])('$what', ({ lang, over, rows, tags }) => {
    languageStore.lang = lang;
    const { dialog } = open(over as Partial<OwnedSkin>);
    expect([...dialog.querySelectorAll('dt, dd')].map((e) => plain(e.textContent))).toEqual(rows);
    expect([...dialog.querySelectorAll('.tag')].map((e) => e.textContent)).toEqual(tags);
  });

  test('a framed cosmetic with colourless rarity shows its kind and no gem', () => {
    const view = render(DetailDialog);
    flushSync(() => {
      appStore.detail = cosmeticTile(cosmetic({ name: 'Thumbs Up', imageUrl: null }));
    });
    const dialog = view.container.querySelector('dialog')!;
    expect(dialog.querySelector('.art')).toHaveClass('framed');
    expect(dialog.querySelector('.placeholder')).toHaveTextContent('Thumbs Up');
    expect(dialog.querySelector('.kind')).toHaveTextContent('Sticker');
    expect(dialog.querySelector('.gem')).toBeNull();
  });

  test('the euro amount follows the rate', () => {
    const { dialog } = open();
    flushSync(() => appStore.setRate({ rp: 2800, eur: 21.99 }));
    expect(plain(dialog.querySelector('dd.value')!.textContent)).toBe('1.350 RP ≈ 10,60 € Shop-Preis');
  });
});
