// @vitest-environment node
//
// The account view in the built page: an export, then the whole link from start over a check
// to "linked", an upload and unlinking, with the fake bridge's answers, in both languages,
// under the program's policy.

import type { Page, Route } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { openPage, screenshot, useHarness, squeeze } from './harness';

const harness = useHarness();

const CONNECTED = {
  state: 'connected',
  port: 54321,
  source: { kind: 'processCommandLine' },
  summoner: { gameName: 'Kitsune', tagLine: 'EUW', summonerLevel: 412, profileIconId: 29 },
};

const WEBSITE = 'https://velmora.example';
const NOT_LINKED = { linked: false, riotId: null, profileUrl: null, lastUpload: null, visibility: null, pending: null, website: WEBSITE };
const LINKED = {
  linked: true,
  riotId: 'Kitsune#EUW',
  profileUrl: `${WEBSITE}/p/kitsune-euw`,
  lastUpload: null,
  visibility: 'link',
  pending: null,
  website: WEBSITE,
};
// The page's clock stands at NOW, so the challenge has 20 minutes left however long the test takes.
const NOW = Date.parse('2026-03-01T11:30:00Z');
const CHALLENGE = {
  iconId: 588,
  iconName: { de: 'Poro-Krone', en: 'Poro Crown' },
  expiresAt: '2026-03-01T11:50:00Z',
  riotId: 'Kitsune#EUW',
};
const PATH = '/home/p/Downloads/lol-trovanta-20260301-1200.csv';

/** Answers the mirror's picture requests with a small icon. */
const icon = (route: Route) =>
  route.fulfill({
    status: 200,
    contentType: 'image/svg+xml',
    body: '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><circle cx="48" cy="48" r="40" fill="#3a7"/></svg>',
  });

const TEXTS = {
  de: {
    locale: 'de-DE',
    share: 'Teilen',
    csv: 'Als CSV',
    saved: `Gespeichert: ${PATH}`,
    intro: 'Verknüpfe deinen Account, um deine Sammlung auf velmora.example zu zeigen und mit anderen zu vergleichen.',
    link: 'Account verknüpfen',
    setIcon: 'Setze im League Client dieses Profil-Icon, damit die Website sieht, dass dir Kitsune#EUW gehört:',
    caption: 'Icon-Name: Poro-Krone',
    validFor: 'Noch etwa 20 Minuten gültig. Die App ändert dein Icon nie selbst.',
    check: 'Prüfen',
    checking: 'Prüfe…',
    exporting: 'Exportiere…',
    starting: 'Starte…',
    uploading: 'Lade hoch…',
    notYet: 'Das Icon ist noch nicht gesetzt. Änderungen brauchen bei Riot manchmal ein bis zwei Minuten.',
    linked: 'Verknüpft. Du kannst dein Profil-Icon jetzt wieder zurückstellen.',
    facts: ['Account', 'Kitsune#EUW', 'Letzter Upload', 'noch nie', 'Sichtbarkeit', 'nur per Link'],
    upload: 'Sammlung hochladen',
    uploaded: '1518 Items hochgeladen (plausibel geprüft).',
    hints: 'Hinweise vom Server: 2 unbekannte Skins',
    lastUpload: 'Letzter Upload 01.03.2026, 13:00',
    unlink: 'Verknüpfung auf diesem Gerät entfernen',
  },
  en: {
    locale: 'en-GB',
    share: 'Share',
    csv: 'As CSV',
    saved: `Saved: ${PATH}`,
    intro: 'Link your account to show your collection on velmora.example and compare it with others.',
    link: 'Link account',
    setIcon: 'Set this profile icon in the League client so the website can see that Kitsune#EUW belongs to you:',
    caption: 'Icon name: Poro Crown',
    validFor: 'Valid for about 20 more minutes. The app never changes your icon itself.',
    check: 'Check',
    checking: 'Checking…',
    exporting: 'Exporting…',
    starting: 'Starting…',
    uploading: 'Uploading…',
    notYet: 'The icon is not set yet. Changes sometimes take a minute or two at Riot.',
    linked: 'Linked. You can switch your profile icon back now.',
    facts: ['Account', 'Kitsune#EUW', 'Last upload', 'never', 'Visibility', 'link only'],
    upload: 'Upload collection',
    uploaded: '1518 items uploaded (checked as plausible).',
    hints: 'Notes from the server: 2 unbekannte Skins',
    lastUpload: 'Last upload 1 Mar 2026, 13:00',
    unlink: 'Remove the link on this device',
  },
} as const;

describe.each(['de', 'en'] as const)('account in %s', (lang) => {
  const t = TEXTS[lang];

  test('export, link start, check, linked, upload, unlink', async () => {
    const {
      page,
      errors,
      test: bridge,
    } = await openPage(
      harness(),
      {
        status: CONNECTED,
        collection: null,
        answers: {
          account_status: { value: NOT_LINKED },
          export_collection: { value: PATH },
          link_start: { value: CHALLENGE },
          link_verify: { value: { linked: false, iconId: 588, currentIconId: 29, profileUrl: null } },
          upload_snapshot: {
            value: {
              snapshotId: 's1',
              trustLevel: 'plausible',
              items: 1518,
              warnings: ['2 unbekannte Skins'],
              profileUrl: `${WEBSITE}/p/kitsune-euw`,
            },
          },
          unlink_account: { value: null },
        },
      },
      t.locale,
      { now: NOW, mirror: icon },
    );
    await page.getByRole('button', { name: t.share }).click();
    const box = page.locator('.website');
    await expect.poll(async () => squeeze(await box.locator('p').first().textContent())).toBe(t.intro);
    expect(await bridge.calls('account_status')).toEqual([{ online: true }]);

    await page.getByRole('button', { name: t.csv }).click();
    await expect.poll(async () => squeeze(await page.locator('.export .saved').textContent())).toBe(t.saved);
    expect(await bridge.calls('export_collection')).toEqual([{ format: 'csv' }]);

    await page.getByRole('button', { name: t.link }).click();
    await expect.poll(async () => squeeze(await box.locator('p').first().textContent())).toBe(t.setIcon);
    expect(squeeze(await box.locator('figcaption').textContent())).toBe(t.caption);
    expect(squeeze(await box.locator('p.hint').textContent())).toBe(t.validFor);
    expect(await box.locator('img').getAttribute('alt')).toBe(CHALLENGE.iconName[lang]);
    await screenshot(page, `account-challenge-${lang}`);

    await box.getByRole('button', { name: t.check }).click();
    await expect.poll(async () => squeeze(await box.locator('.info').textContent())).toBe(t.notYet);

    await bridge.answer('link_verify', { value: { linked: true, iconId: 588, currentIconId: 588, profileUrl: LINKED.profileUrl } });
    await bridge.answer('account_status', { value: LINKED });
    await box.getByRole('button', { name: t.check }).click();
    await expect.poll(() => box.locator('dl > *').allTextContents()).toEqual(t.facts);
    expect(squeeze(await box.locator('.info').textContent())).toBe(t.linked);

    await bridge.answer('account_status', { value: { ...LINKED, lastUpload: '2026-03-01T12:00:00Z' } });
    await box.getByRole('button', { name: t.upload }).click();
    await expect.poll(async () => squeeze(await box.locator('.uploaded').textContent())).toBe(t.uploaded);
    expect(await box.getByText(t.hints).count()).toBe(1);
    await expect.poll(async () => squeeze(await box.locator('dl').textContent())).toContain(t.lastUpload);
    expect(await bridge.calls('account_status')).toEqual([{ online: true }, { online: true }, { online: true }]);
    await screenshot(page, `account-linked-${lang}`);

    await bridge.answer('account_status', { value: NOT_LINKED });
    await box.getByRole('button', { name: t.unlink }).click();
    await expect.poll(async () => squeeze(await box.locator('p').first().textContent())).toBe(t.intro);
    expect(await box.locator('.uploaded').count()).toBe(0);
    expect((await bridge.calls('account_status')).slice(-1)).toEqual([{ online: false }]);

    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  // The picture host cannot be reached here: the icon stands drawn, with its name, as a card does.
  test.each([
    { what: 'its name', challenge: CHALLENGE, shown: CHALLENGE.iconName[lang], caption: t.caption },
    { what: 'its number', challenge: { ...CHALLENGE, iconName: { de: null, en: null } }, shown: 'Icon 588', caption: null },
    {
      what: 'a long word of its name whole',
      challenge: { ...CHALLENGE, iconName: { de: 'Blauer Pinguin', en: 'Blauer Pinguin' } },
      shown: 'Blauer Pinguin',
      caption: lang === 'de' ? 'Icon-Name: Blauer Pinguin' : 'Icon name: Blauer Pinguin',
    },
  ])('an icon that cannot load is drawn with $what', async ({ challenge, shown, caption }) => {
    const { page, errors } = await openPage(
      harness(),
      { status: CONNECTED, collection: null, answers: { account_status: { value: { ...NOT_LINKED, pending: challenge } } } },
      t.locale,
      { now: NOW },
    );
    await page.getByRole('button', { name: t.share }).click();
    const figure = page.locator('.website figure');
    await expect.poll(() => figure.locator('.placeholder').count()).toBe(1);
    expect(await figure.locator('img').count()).toBe(0);
    const drawn = await figure.locator('.placeholder').evaluate((p) => {
      const box = p.getBoundingClientRect();
      const icon = p.parentElement!.getBoundingClientRect();
      return {
        text: p.textContent,
        size: [Math.round(box.width), Math.round(box.height), Math.round(icon.width), Math.round(icon.height)],
        // Every line of the name inside the circle's box, none cut off.
        fits: p.scrollHeight <= p.clientHeight && p.scrollWidth <= p.clientWidth,
        // No word broken inside: a break may follow a blank or a hyphen only.
        whole: [...p.textContent!.matchAll(/[\p{L}\p{N}]+/gu)].every((m) => {
          const range = document.createRange();
          range.setStart(p.firstChild!, m.index);
          range.setEnd(p.firstChild!, m.index + m[0].length);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size === 1;
        }),
        round: getComputedStyle(p.parentElement!).borderRadius,
        art: p.getAttribute('data-art') !== null,
      };
    });
    expect(drawn).toEqual({ text: shown, size: [96, 96, 96, 96], fits: true, whole: true, round: '50%', art: true });
    // The drawn art, not an empty box: the cards' bitmap once it is made.
    await expect
      .poll(() => figure.locator('.placeholder').evaluate((p) => getComputedStyle(p).backgroundImage))
      .toMatch(/^url\("data:image\/png;base64,/);
    expect(caption === null ? 0 : squeeze(await figure.locator('figcaption').textContent())).toBe(caption ?? 0);
    await screenshot(page, `account-icon-drawn-${lang}-${shown.replace(/\W+/g, '-')}`);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  // A button whose label changes while its action runs keeps its width, and the one beside it its
  // place.
  const steady = (page: Page, label: string) =>
    page.getByRole('button', { name: label, exact: true }).evaluate((b) => {
      const box = b.getBoundingClientRect();
      return { width: box.width, next: b.nextElementSibling?.getBoundingClientRect().left ?? null };
    });
  test.each([
    { idle: t.csv, working: t.exporting, cmd: 'export_collection', account: NOT_LINKED },
    { idle: t.link, working: t.starting, cmd: 'link_start', account: NOT_LINKED },
    { idle: t.check, working: t.checking, cmd: 'link_verify', account: { ...NOT_LINKED, pending: CHALLENGE } },
    { idle: t.upload, working: t.uploading, cmd: 'upload_snapshot', account: LINKED },
  ])('"$idle" keeps its width while it reads "$working", at 960, 1024 and 1280 px', async ({ idle, working, cmd, account }) => {
    const {
      page,
      errors,
      test: bridge,
    } = await openPage(
      harness(),
      { status: CONNECTED, collection: null, answers: { account_status: { value: account }, [cmd]: { hold: true } } },
      t.locale,
      { now: NOW },
    );
    await page.getByRole('button', { name: t.share }).click();
    for (const width of [960, 1024, 1280]) {
      await page.setViewportSize({ width, height: 820 });
      const before = await steady(page, idle);
      await page.getByRole('button', { name: idle, exact: true }).click();
      await expect.poll(() => bridge.heldCount(cmd)).toBe(1);
      const during = await steady(page, working);
      expect(during.width, `${width} px`).toBeCloseTo(before.width, 1);
      expect(during.next, `${width} px`).not.toBeNull();
      expect(during.next!, `${width} px`).toBeCloseTo(before.next!, 1);
      // A failure leaves the box as it was, the button idle again.
      await bridge.settle(cmd, { reject: 'Nope' });
      await expect.poll(() => page.getByRole('button', { name: idle, exact: true }).isEnabled()).toBe(true);
    }
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
