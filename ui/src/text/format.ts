import type { Price } from '../lib/bindings';
import { languageStore } from '../lib/language.svelte';
import { translate } from './translate';

/** Abbreviation of a currency on prices, the same in both languages. */
export const CURRENCY_SHORT: Record<string, string> = {
  RP: 'RP',
  MYTHIC_ESSENCE: 'ME',
  BLUE_ESSENCE: 'BE',
  ORANGE_ESSENCE: 'OE',
  OTHER: '',
};

export function formatNumber(n: number): string {
  return new Intl.NumberFormat(languageStore.tag, { maximumFractionDigits: 3 }).format(n);
}

export function formatPrice(price: Price): string {
  const estimate = price.source === 'ESTIMATE' ? '~' : '';
  return `${estimate}${formatNumber(price.amount)} ${CURRENCY_SHORT[price.currency] ?? ''}`.trim();
}

/** RP in euros at the given rate: cents below 1,000 euros, whole euros from there on. */
export function formatEur(rp: number, eurPerRp: number): string {
  const value = rp * eurPerRp;
  const digits = value < 1000 ? 2 : 0;
  return new Intl.NumberFormat(languageStore.tag, {
    style: 'currency',
    currency: 'EUR',
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(value);
}

/** The local calendar date of an instant; "–" for none, the text itself when it is no date. */
export function formatDate(text: string | null | undefined): string {
  if (!text) return '–';
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return new Intl.DateTimeFormat(languageStore.tag, { day: '2-digit', month: '2-digit', year: 'numeric' }).format(date);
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
  const time = new Intl.DateTimeFormat(languageStore.tag, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).format(last);
  return translate('sync.at', { time });
}
