// Rules of the account and export view that do not need the view itself.

import type { Language, LinkChallenge, OwnedIcon, WebTarget } from './bindings';
import { languageStore } from './language.svelte';
import { translate } from '../text/translate';

/** The action of the account view in progress; one at a time. */
export type ShareBusyKey = 'export-csv' | 'export-json' | 'link' | 'unlink' | 'upload' | `open-${WebTarget}`;

/** How often the view checks a pending link by itself while it is open. */
export const LINK_POLL_MS = 30_000;

/**
 * Whole minutes from `now` to the expiry, halves rounded up, never below 0. An expiry that is
 * no readable instant counts as expired.
 */
export function minutesLeft(expiresAt: string, now: number): number {
  const end = Date.parse(expiresAt);
  if (Number.isNaN(end)) return 0;
  return Math.max(0, Math.floor((end - now) / 60_000 + 0.5));
}

/** The icon's name in the UI language, else in the other one, else its title in the collection. */
export function challengeIconName(challenge: LinkChallenge, lang: Language, icons: readonly OwnedIcon[] | undefined): string | null {
  const other: Language = lang === 'de' ? 'en' : 'de';
  return (
    challenge.iconName[lang] || challenge.iconName[other] || icons?.find((i) => i.iconId === challenge.iconId)?.title || null
  );
}

/** The website's address as the link intro names it: without its first "https://". */
export function siteName(website: string): string {
  return website.replace('https://', '');
}

const VISIBILITY: Record<string, string> = { public: 'vis.public', link: 'vis.link', unlisted: 'vis.unlisted', private: 'vis.private' };

/** The profile's visibility in words; a value the page does not know shows as it is. */
export function visibilityText(visibility: string): string {
  const key = VISIBILITY[visibility];
  return key ? translate(key) : visibility;
}

const TRUST: Record<string, string> = { plausible: 'trust.plausible', linked: 'trust.linked' };

/** The upload's trust level in words; a value the page does not know shows as it is. */
export function trustText(level: string): string {
  const key = TRUST[level];
  return key ? translate(key) : level;
}

/** Date and time of the last upload in the UI locale; a text that is no readable instant shows as it is. */
export function formatUploadTime(text: string): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  return new Intl.DateTimeFormat(languageStore.tag, { dateStyle: 'medium', timeStyle: 'short' }).format(time);
}
