import { commands, type Language } from './bindings';
import { readStored, writeStored } from './storage';
import { uiLanguage } from '../text/ui-language.svelte';

/** The stored choice if it is exactly "de" or "en", else the browser's first language. */
export function detectLanguage(): Language {
  const stored = readStored('lang');
  if (stored === 'de' || stored === 'en') return stored;
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  const browser = (nav?.languages?.[0] || nav?.language || 'en').toLowerCase();
  return browser.startsWith('de') ? 'de' : 'en';
}

// The language itself is kept where the texts read it (text/ui-language.svelte.ts): the store
// chooses it and tells the back end and the document.
export class LanguageStore {
  constructor() {
    uiLanguage.lang = detectLanguage();
  }

  get lang(): Language {
    return uiLanguage.lang;
  }

  set lang(lang: Language) {
    uiLanguage.lang = lang;
  }

  /** Locale tag for numbers, dates and currency. */
  get tag(): 'de-DE' | 'en-GB' {
    return uiLanguage.tag;
  }

  /** Switches the UI language; the back end's messages follow without being waited for. */
  set(lang: Language): void {
    this.lang = lang;
    writeStored('lang', lang);
    commands.setLanguage(lang).catch(() => {});
  }

  /** Announces the language to the back end and the document at start; stores nothing. */
  init(): void {
    commands.setLanguage(this.lang).catch(() => {});
    document.documentElement.lang = this.lang;
  }
}

export const languageStore = new LanguageStore();
