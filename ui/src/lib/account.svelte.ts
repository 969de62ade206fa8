// The account view's state and actions (export, linking the account with the website, upload),
// and the rules that do not need the view itself.

import {
  commands,
  type AccountLink,
  type ExportFormat,
  type Language,
  type LinkChallenge,
  type OwnedIcon,
  type UploadResult,
  type WebTarget,
} from './bindings';
import { languageStore } from './language.svelte';
import type { TextKey } from '../text/dictionaries';
import { translate } from '../text/translate';

/** The action of the account view in progress; one at a time. */
export type AccountBusyKey = 'export-csv' | 'export-json' | 'link' | 'unlink' | 'upload' | `open-${WebTarget}`;

/** What the website box shows: the link state is being read, linked, a challenge open, or not linked. */
export type AccountMode = 'loading' | 'linked' | 'pending' | 'notLinked';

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
  return challenge.iconName[lang] || challenge.iconName[other] || icons?.find((i) => i.iconId === challenge.iconId)?.title || null;
}

/** The website's address as the link intro names it: without its first "https://". */
export function siteName(website: string): string {
  return website.replace('https://', '');
}

const VISIBILITY: Record<string, TextKey> = { public: 'vis.public', link: 'vis.link', unlisted: 'vis.unlisted', private: 'vis.private' };

/** The profile's visibility in words; a value the page does not know shows as it is. */
export function visibilityText(visibility: string): string {
  const key = VISIBILITY[visibility];
  return key ? translate(key) : visibility;
}

const TRUST: Record<string, TextKey> = { plausible: 'trust.plausible', linked: 'trust.linked' };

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

/**
 * The account view's state, one per visit of the view: the link state and pending challenge as
 * the back end reports them, the action in progress, and the message lines under the boxes.
 */
export class AccountStore {
  account = $state.raw<AccountLink | null>(null);
  challenge = $state.raw<LinkChallenge | null>(null);
  busy = $state<AccountBusyKey | null>(null);
  errorText = $state<string | null>(null);
  // Text keys, so the lines follow a language switch.
  infoKey = $state<TextKey | null>(null);
  savedPath = $state<string | null>(null);
  uploadResult = $state.raw<UploadResult | null>(null);
  checking = $state(false);

  readonly mode: AccountMode = $derived(
    this.account === null ? 'loading' : this.account.linked ? 'linked' : this.challenge ? 'pending' : 'notLinked',
  );

  /** Reads the link state online and checks a pending link now and then; returns the stop. */
  start(): () => void {
    this.refresh(true).catch(() => {});
    const poll = setInterval(() => {
      if (this.challenge && !this.checking) void this.check(false);
    }, LINK_POLL_MS);
    return () => clearInterval(poll);
  }

  /** Reads the link state (online: asks the website too) and takes its pending challenge. */
  async refresh(online: boolean): Promise<void> {
    const answer = await commands.accountStatus(online);
    this.account = answer;
    this.challenge = answer.pending;
  }

  /** Runs one action under the busy marker; the earlier lines go first. Undefined on failure. */
  private async run<T>(key: AccountBusyKey, call: () => Promise<T>): Promise<{ value: T } | undefined> {
    this.busy = key;
    this.errorText = null;
    this.infoKey = null;
    try {
      return { value: await call() };
    } catch (e) {
      this.errorText = String(e);
      return undefined;
    } finally {
      this.busy = null;
    }
  }

  /**
   * Asks whether the icon is set. A silent check (the poll) shows neither "not yet" nor a
   * failure. Checks run beside the busy marker and leave the message lines as they are.
   */
  async check(manual: boolean): Promise<void> {
    if (!this.challenge) return;
    this.checking = true;
    try {
      const answer = await commands.linkVerify();
      if (answer.linked) {
        this.challenge = null;
        this.infoKey = 'share.linked';
        await this.refresh(true);
      } else if (manual) {
        this.infoKey = 'share.notYet';
      }
    } catch (e) {
      if (manual) this.errorText = String(e);
      // The back end may have dropped the challenge (expired, or gone at the website).
      await this.refresh(false).catch(() => {});
    } finally {
      this.checking = false;
    }
  }

  async exportAs(format: ExportFormat): Promise<void> {
    const done = await this.run(`export-${format}`, () => commands.exportCollection(format));
    if (done) this.savedPath = done.value;
  }

  async link(): Promise<void> {
    const done = await this.run('link', () => commands.linkStart());
    if (done) this.challenge = done.value;
  }

  async cancel(): Promise<void> {
    try {
      await commands.linkCancel();
    } catch {
      // The command itself never fails; a refused bridge call leaves the challenge shown.
      return;
    }
    this.challenge = null;
  }

  async upload(): Promise<void> {
    const done = await this.run('upload', () => commands.uploadSnapshot());
    if (!done) return;
    this.uploadResult = done.value;
    await this.refresh(true).catch(() => {});
  }

  async unlink(): Promise<void> {
    await this.run('unlink', () => commands.unlinkAccount());
    this.uploadResult = null;
    await this.refresh(false).catch(() => {});
  }

  open(target: WebTarget): void {
    void this.run(`open-${target}`, () => commands.openWebsite(target));
  }
}
