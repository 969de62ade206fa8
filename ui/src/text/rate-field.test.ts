import { afterEach, expect, test } from 'vitest';
import { readRateField, type RateField } from './rate-field';
import { uiLanguage } from './ui-language.svelte';

afterEach(() => {
  uiLanguage.lang = 'de';
});

// A text typed into a rate field in `lang`, read while the UI shows the other language: the
// language it was typed in decides, never the one the page has switched to since.
test.each([
  { lang: 'en', field: 'rp', typed: '1,380', want: 1380 },
  { lang: 'en', field: 'rp', typed: '1380', want: 1380 },
  { lang: 'en', field: 'rp', typed: ' 2,800 ', want: 2800 },
  { lang: 'en', field: 'rp', typed: '1.380', want: 'whole' },
  { lang: 'en', field: 'rp', typed: '1380,5', want: 'whole' },
  { lang: 'en', field: 'rp', typed: '0.5', want: 'whole' },
  { lang: 'en', field: 'rp', typed: '0', want: 'small' },
  { lang: 'en', field: 'rp', typed: '-5', want: 'number' },
  { lang: 'en', field: 'rp', typed: '12abc', want: 'number' },
  { lang: 'en', field: 'rp', typed: '', want: 'empty' },
  { lang: 'en', field: 'rp', typed: '   ', want: 'empty' },
  { lang: 'de', field: 'rp', typed: '1.380', want: 1380 },
  { lang: 'de', field: 'rp', typed: '2800', want: 2800 },
  { lang: 'de', field: 'rp', typed: '1,380', want: 'whole' },
  { lang: 'de', field: 'rp', typed: '1380,5', want: 'whole' },
  { lang: 'de', field: 'rp', typed: '1380.5', want: 'whole' },
  { lang: 'de', field: 'rp', typed: '0', want: 'small' },
  { lang: 'de', field: 'rp', typed: '1.2.3,4', want: 'number' },
  { lang: 'de', field: 'eur', typed: '4,99', want: 4.99 },
  { lang: 'de', field: 'eur', typed: '4.99', want: 4.99 },
  { lang: 'de', field: 'eur', typed: '1.380,50', want: 1380.5 },
  { lang: 'de', field: 'eur', typed: '0,00', want: 'small' },
  { lang: 'de', field: 'eur', typed: 'zehn', want: 'number' },
  { lang: 'de', field: 'eur', typed: '', want: 'empty' },
  { lang: 'en', field: 'eur', typed: '10.99', want: 10.99 },
  { lang: 'en', field: 'eur', typed: '10,5', want: 10.5 },
  { lang: 'en', field: 'eur', typed: '1,380.50', want: 1380.5 },
  { lang: 'en', field: 'eur', typed: '0', want: 'small' },
])('"$typed" typed in $lang into the $field field: $want', ({ lang, field, typed, want }) => {
  const typedIn = lang as 'de' | 'en';
  uiLanguage.lang = typedIn === 'de' ? 'en' : 'de';
  const read = readRateField(field as RateField, typed, typedIn);
  expect(read).toEqual(typeof want === 'number' ? { value: want } : { refused: want });
});
