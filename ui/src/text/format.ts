import type { Language } from './dictionaries';
import { translate } from './translate';
import { uiLanguage } from './ui-language.svelte';

/** Abbreviation of a currency on prices, the same in both languages. */
export const CURRENCY_SHORT: Record<string, string> = {
  RP: 'RP',
  MYTHIC_ESSENCE: 'ME',
  BLUE_ESSENCE: 'BE',
  ORANGE_ESSENCE: 'OE',
  OTHER: '',
};

/**
 * The number formatter named `kind` for the UI language, made by `make` the first time: making one
 * costs far more than formatting with it, and a grid formats a price on every card it makes.
 * (Date formatters are made anew each time, so that they follow a change of the time zone.)
 */
const numberFormats = new Map<string, Intl.NumberFormat>();
function numberFormat(kind: string, make: (tag: string) => Intl.NumberFormat): Intl.NumberFormat {
  const tag = uiLanguage.tag;
  const key = `${kind} ${tag}`;
  let made = numberFormats.get(key);
  if (!made) {
    made = make(tag);
    numberFormats.set(key, made);
  }
  return made;
}

export function formatNumber(n: number): string {
  return numberFormat('number', (tag) => new Intl.NumberFormat(tag, { maximumFractionDigits: 3 })).format(n);
}

/** A price as it is written: its amount, its currency's abbreviation, "~" before an estimate. */
export function formatPrice(price: { amount: number; currency: string; source: string }): string {
  const estimate = price.source === 'ESTIMATE' ? '~' : '';
  return `${estimate}${formatNumber(price.amount)} ${CURRENCY_SHORT[price.currency] ?? ''}`.trim();
}

/** RP in euros at the given rate: cents below 1,000 euros, whole euros from there on. */
export function formatEur(rp: number, eurPerRp: number): string {
  const value = rp * eurPerRp;
  const digits = value < 1000 ? 2 : 0;
  const euros = (tag: string) =>
    new Intl.NumberFormat(tag, { style: 'currency', currency: 'EUR', minimumFractionDigits: digits, maximumFractionDigits: digits });
  return numberFormat(`eur ${digits}`, euros).format(value);
}

/** The local calendar date of an instant; "–" for none, the text itself when it is no date. */
export function formatDate(text: string | null | undefined): string {
  if (!text) return '–';
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  // The locales write years before 1000 with fewer digits; the date always shows four.
  return new Intl.DateTimeFormat(uiLanguage.tag, { day: '2-digit', month: '2-digit', year: 'numeric' })
    .formatToParts(date)
    .map((part) => (part.type === 'year' ? part.value.padStart(4, '0') : part.value))
    .join('');
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const kb = bytes / 1024;
  return `${bytes < 10240 ? kb.toFixed(1) : Math.round(kb).toString()} KB`;
}

/** Age of the last sync in words; times are milliseconds since the epoch. */
export function relativeSyncText(last: number | null, now: number): string {
  if (last === null) return translate('sync.never');
  const minutes = Math.floor((now - last) / 60000 + 0.5);
  if (minutes < 1) return translate('sync.justNow');
  if (minutes === 1) return translate('sync.oneMinute');
  if (minutes < 60) return translate('sync.minutes', { n: minutes });
  const time = new Intl.DateTimeFormat(uiLanguage.tag, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(last);
  return translate('sync.at', { time });
}

/** A number as the user would type it in the UI language: its decimal sign, no grouping. */
export function formatInputNumber(n: number): string {
  return numberFormat('input', (tag) => new Intl.NumberFormat(tag, { useGrouping: false, maximumFractionDigits: 20 })).format(n);
}

/**
 * What the user typed into a number field, read in the language it was typed in (by default the
 * UI language): "4,99" is 4.99 in German, "1.380" is 1380 there, and the other way round in
 * English. The other language's decimal sign is taken as a decimal sign wherever it cannot be
 * digit grouping ("4.99" in German), since that is what a user who types it means. Null when the
 * text is no number.
 */
export function parseInputNumber(text: string, lang: Language = uiLanguage.lang): number | null {
  const [decimal, group] = lang === 'de' ? [',', '.'] : ['.', ','];
  let t = text.trim().replace(/[\s\u00a0\u202f]/g, '');
  const grouped = (whole: string) => new RegExp(`^\\d{1,3}(\\${group}\\d{3})+$`).test(whole);
  if (t.includes(decimal)) {
    const [whole = '', fraction = '', ...rest] = t.split(decimal);
    if (rest.length > 0) return null;
    t = `${grouped(whole) ? whole.split(group).join('') : whole}.${fraction}`;
  } else if (grouped(t)) {
    t = t.split(group).join('');
  } else if (t.split(group).length === 2) {
    t = t.replace(group, '.');
  }
  if (!/^(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  return Number(t);
}
