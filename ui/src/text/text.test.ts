import { afterEach, describe, expect, test } from 'vitest';
import { de, en, type TextKey } from './dictionaries';
import {
  formatDate,
  formatEur,
  formatInputNumber,
  formatNumber,
  formatPrice,
  formatSize,
  parseInputNumber,
  relativeSyncText,
} from './format';
import { categoryLabel, singularLabel, sourceLabel, translate } from './translate';
import { uiLanguage } from './ui-language.svelte';

afterEach(() => {
  uiLanguage.lang = 'de';
});

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z]+)\}/g)].map((m) => m[1]).sort();

describe('dictionaries', () => {
  test('both languages have the same keys in the same order, no empty text, the same placeholders', () => {
    expect(Object.keys(en)).toEqual(Object.keys(de));
    expect(Object.keys(de)).toHaveLength(239);
    for (const [key, text] of Object.entries(de)) {
      const english = en[key as keyof typeof de];
      expect(text, key).not.toBe('');
      expect(english, key).not.toBe('');
      expect(placeholders(english), key).toEqual(placeholders(text));
    }
  });
});

describe('translate', () => {
  test.each([
    { lang: 'en', key: 'status.notRunning', values: undefined, want: 'Client not running' },
    { lang: 'en', key: 'no.such.key', values: { n: 3 }, want: 'no.such.key' },
    { lang: 'de', key: 'missing.{n}', values: { n: 3 }, want: 'missing.3' },
    { lang: 'en', key: 'constructor', values: undefined, want: 'constructor' },
    { lang: 'de', key: 'toString', values: { n: 1 }, want: 'toString' },
    { lang: 'de', key: 'sync.minutes', values: undefined, want: 'zuletzt synchronisiert vor {n} Minuten' },
    { lang: 'de', key: 'common.ownedOf', values: { owned: 3, total: 10 }, want: '3 von 10 im Besitz' },
    { lang: 'en', key: 'common.ownedOf', values: { total: 1380, extra: 'x' }, want: '{owned} of 1380 owned' },
  ])('$lang $key $values', ({ lang, key, values, want }) => {
    uiLanguage.lang = lang as 'de' | 'en';
    // Keys outside the tables are cast: the type check refuses them, the lookup reads them as themselves.
    expect(translate(key as TextKey, values)).toBe(want);
  });

  test("only the tables' keys pass the type check, written out or held; a key is looked up at run time", () => {
    // @ts-expect-error: a mistyped key is caught by the type check, and reads as itself.
    expect(translate('nav.overveiw')).toBe('nav.overveiw');
    const held: string = 'nav.overview';
    // @ts-expect-error: a key held as plain text must be typed as a key.
    expect(translate(held)).toBe('Übersicht');
  });

  test('labels fall back as their families say', () => {
    uiLanguage.lang = 'en';
    expect(categoryLabel('TFT_ZOOM_SKIN')).toBe('TFT Zoom');
    expect(categoryLabel('NEW_THING')).toBe('NEW_THING');
    expect(singularLabel('BUNDLE')).toBe('Item');
    expect(singularLabel('EMOTE')).toBe('Emote');
    expect(sourceLabel('CATALOG')).toBe('last shop price (no longer in the shop)');
  });
});

describe('formatters', () => {
  const price = (amount: number, currency: string, source: string) => ({ amount, currency, source });
  const NBSP = /\u00a0|\u202f/g;
  const plain = (s: string) => s.replace(NBSP, ' ');

  test.each([
    { lang: 'de', run: () => formatNumber(1380), want: '1.380' },
    { lang: 'en', run: () => formatNumber(1380), want: '1,380' },
    { lang: 'de', run: () => formatNumber(10.99), want: '10,99' },
    { lang: 'de', run: () => formatPrice(price(1350, 'RP', 'ESTIMATE')), want: '~1.350 RP' },
    { lang: 'en', run: () => formatPrice(price(975, 'RP', 'SHOP')), want: '975 RP' },
    { lang: 'de', run: () => formatPrice(price(500, 'OTHER', 'CATALOG')), want: '500' },
    { lang: 'en', run: () => formatPrice(price(125, 'MYTHIC_ESSENCE', 'SHOP')), want: '125 ME' },
    { lang: 'de', run: () => formatEur(1380, 10.99 / 1380), want: '10,99 €' },
    { lang: 'en', run: () => formatEur(1380, 10.99 / 1380), want: '€10.99' },
    { lang: 'de', run: () => formatEur(126000, 10.99 / 1380), want: '1.003 €' },
    { lang: 'en', run: () => formatEur(126000, 10.99 / 1380), want: '€1,003' },
    { lang: 'de', run: () => formatDate(null), want: '–' },
    { lang: 'en', run: () => formatDate(''), want: '–' },
    { lang: 'de', run: () => formatDate('2024-03-05T12:00:00Z'), want: '05.03.2024' },
    { lang: 'en', run: () => formatDate('2024-03-05T12:00:00Z'), want: '05/03/2024' },
    { lang: 'de', run: () => formatDate('0999-01-01T12:00:00Z'), want: '01.01.0999' },
    { lang: 'en', run: () => formatDate('0999-01-01T12:00:00Z'), want: '01/01/0999' },
    { lang: 'de', run: () => formatDate('0042-07-09T12:00:00Z'), want: '09.07.0042' },
    { lang: 'en', run: () => formatDate('9999-12-30T12:00:00Z'), want: '30/12/9999' },
    { lang: 'de', run: () => formatSize(1023), want: '1023 B' },
    { lang: 'de', run: () => formatSize(1024), want: '1.0 KB' },
    { lang: 'en', run: () => formatSize(10239), want: '10.0 KB' },
    { lang: 'de', run: () => formatSize(10240), want: '10 KB' },
    { lang: 'de', run: () => formatSize(5 * 1024 * 1024), want: '5120 KB' },
  ])('$lang: $want', ({ lang, run, want }) => {
    uiLanguage.lang = lang as 'de' | 'en';
    expect(plain(run())).toBe(want);
  });

  // Text typed into a number field; null: no number.
  test.each([
    { lang: 'de', typed: '4,99', want: 4.99 },
    { lang: 'de', typed: '4.99', want: 4.99 },
    { lang: 'de', typed: '10,5', want: 10.5 },
    { lang: 'de', typed: '1.380', want: 1380 },
    { lang: 'de', typed: '1.380,50', want: 1380.5 },
    { lang: 'de', typed: ' 1380 ', want: 1380 },
    { lang: 'de', typed: ',5', want: 0.5 },
    { lang: 'de', typed: '1,2,3', want: null },
    { lang: 'de', typed: '1.2.3', want: null },
    { lang: 'de', typed: '', want: null },
    { lang: 'de', typed: 'abc', want: null },
    { lang: 'de', typed: '-4', want: null },
    { lang: 'en', typed: '4.99', want: 4.99 },
    { lang: 'en', typed: '4,99', want: 4.99 },
    { lang: 'en', typed: '10,5', want: 10.5 },
    { lang: 'en', typed: '1,380', want: 1380 },
    { lang: 'en', typed: '1.380', want: 1.38 },
    { lang: 'en', typed: '1,380.5', want: 1380.5 },
    { lang: 'en', typed: '', want: null },
    { lang: 'en', typed: 'abc', want: null },
    { lang: 'en', typed: '4.9.9', want: null },
  ])('$lang: "$typed" typed reads $want', ({ lang, typed, want }) => {
    uiLanguage.lang = lang as 'de' | 'en';
    expect(parseInputNumber(typed)).toBe(want);
  });

  test.each([
    { lang: 'de', n: 10.99, want: '10,99' },
    { lang: 'en', n: 10.99, want: '10.99' },
    { lang: 'de', n: 13800, want: '13800' },
    { lang: 'de', n: 0.0079637, want: '0,0079637' },
  ])('$lang: $n in a field reads $want', ({ lang, n, want }) => {
    uiLanguage.lang = lang as 'de' | 'en';
    expect(formatInputNumber(n)).toBe(want);
  });

  const last = new Date(2026, 0, 2, 9, 5, 0).getTime();
  test.each([
    { age: null, want: 'noch nicht synchronisiert' },
    { age: -5_000, want: 'gerade eben synchronisiert' },
    { age: 29_000, want: 'gerade eben synchronisiert' },
    { age: 30_000, want: 'zuletzt synchronisiert vor 1 Minute' },
    { age: 89_000, want: 'zuletzt synchronisiert vor 1 Minute' },
    { age: 90_000, want: 'zuletzt synchronisiert vor 2 Minuten' },
    { age: (59 * 60 + 29) * 1000, want: 'zuletzt synchronisiert vor 59 Minuten' },
    { age: (59 * 60 + 30) * 1000, want: 'zuletzt synchronisiert um 09:05' },
  ])('sync age $age ms reads "$want"', ({ age, want }) => {
    expect(relativeSyncText(age === null ? null : last, last + (age ?? 0))).toBe(want);
  });

  test('the clock time of an old sync uses 24 hours in English too', () => {
    uiLanguage.lang = 'en';
    const evening = new Date(2026, 0, 2, 21, 7).getTime();
    expect(relativeSyncText(evening, evening + 2 * 3_600_000)).toBe('last synced at 21:07');
  });
});
