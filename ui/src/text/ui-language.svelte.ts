import type { Language } from './dictionaries';

/**
 * The language the page's texts are shown in, which `translate` and the formatters read. The
 * language store (lib/language.svelte.ts) sets it at start and on every switch; until then it is
 * German, the base language.
 */
class UiLanguage {
  lang = $state<Language>('de');

  /** Locale tag for numbers, dates and currency. */
  get tag(): 'de-DE' | 'en-GB' {
    return this.lang === 'de' ? 'de-DE' : 'en-GB';
  }
}

export const uiLanguage = new UiLanguage();
