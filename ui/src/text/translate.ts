import { dictionaries, type Language, type TextKey } from './dictionaries';
import { uiLanguage } from './ui-language.svelte';

/**
 * The text of `key` in the UI language, falling back to German and then to the key itself.
 * Each `{name}` is replaced by its value as plain text (numbers are not grouped); placeholders
 * without a value stay as written.
 */
export function translate(key: TextKey, values?: Record<string, unknown>): string {
  return render(key, values);
}

function render(key: string, values?: Record<string, unknown>): string {
  let text = lookup(uiLanguage.lang, key) ?? lookup('de', key) ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

/** `translate(key)` when the key exists, else the fallback unchanged. */
export function translateOr(key: string, fallback: string): string {
  return lookup('de', key) !== undefined ? render(key) : fallback;
}

// Only the tables' own keys count: a key such as "constructor" is no text.
function lookup(lang: Language, key: string): string | undefined {
  const table = dictionaries[lang];
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

/** Plural label of an item category; the wire name for a category without a label. */
export function categoryLabel(category: string): string {
  return translateOr(`cat.${category}`, category);
}

/** Singular label of a cosmetic category; "Item" for the others. */
export function singularLabel(category: string): string {
  return translateOr(`one.${category}`, translate('kind.item'));
}

export function sourceLabel(source: string): string {
  return render(`source.${source}`);
}
