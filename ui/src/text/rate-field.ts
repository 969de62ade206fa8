import type { Language } from './dictionaries';
import { parseInputNumber } from './format';

/** The two fields of the RP-to-euro rate: RP take whole numbers, euros take cents. */
export type RateField = 'rp' | 'eur';

/** Why a field's text gives no rate: nothing typed, no number, RP with a fraction, too small. */
export type RateRefusal = 'empty' | 'number' | 'whole' | 'small';

/**
 * What the statistics view says under a refused rate field: the view's own words beside the
 * dictionaries' texts, in their tone (German addresses the user informally, English is short).
 * Euros are never refused for a fraction.
 */
const REFUSALS: Record<Language, { rp: Record<RateRefusal, string>; eur: Record<Exclude<RateRefusal, 'whole'>, string> }> = {
  de: {
    rp: {
      empty: 'Trag die RP als ganze Zahl ein.',
      number: 'Keine Zahl: trag die RP als ganze Zahl ein, z. B. 1380.',
      whole: 'Nur ganze RP, z. B. 1380.',
      small: 'Mindestens 1 RP.',
    },
    eur: {
      empty: 'Trag den Preis in Euro ein.',
      number: 'Kein Betrag: trag den Preis z. B. als 10,99 ein.',
      small: 'Der Preis muss über 0 € liegen.',
    },
  },
  en: {
    rp: {
      empty: 'Enter the RP as a whole number.',
      number: 'Not a number: enter the RP as a whole number, e.g. 1380.',
      whole: 'Whole RP only, e.g. 1380.',
      small: 'At least 1 RP.',
    },
    eur: {
      empty: 'Enter the price in euros.',
      number: 'Not an amount: enter the price as e.g. 10.99.',
      small: 'The price must be more than €0.',
    },
  },
};

/**
 * Reads what the user typed into a rate field, once, in the language it was typed in: the number
 * the field then holds, or why it holds none. A refused text leaves the rate as it was.
 */
export function readRateField(field: RateField, text: string, lang: Language): { value: number } | { refused: RateRefusal } {
  if (text.trim() === '') return { refused: 'empty' };
  const n = parseInputNumber(text, lang);
  if (n === null || !Number.isFinite(n)) return { refused: 'number' };
  if (field === 'rp' && !Number.isInteger(n)) return { refused: 'whole' };
  if (field === 'rp' ? n < 1 : n <= 0) return { refused: 'small' };
  return { value: n };
}

/** The reason a refused field gives, in `lang`. */
export function refusalText(field: RateField, refusal: RateRefusal, lang: Language): string {
  const texts = REFUSALS[lang];
  return field === 'rp' ? texts.rp[refusal] : texts.eur[refusal === 'whole' ? 'number' : refusal];
}
