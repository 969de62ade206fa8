import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi, type MockInstance } from 'vitest';
import { appStore } from '../lib/app.svelte';
import type { AccountLink, ConnectionStatus, Language, LinkChallenge, UploadResult } from '../lib/bindings';
import { languageStore } from '../lib/language.svelte';
import { challengeIconName, formatUploadTime, LINK_POLL_MS, minutesLeft, siteName, trustText, visibilityText } from '../lib/account.svelte';
import { deferred, FakeBridge, installBridge, removeBridge, type Deferred } from '../test/fake-bridge';
import { CONNECTED, collection } from '../test/fixtures';
import SharePage from './SharePage.svelte';

const NOW = Date.parse('2026-03-01T12:00:00Z');
const WEBSITE = 'https://velmora.example';

function challenge(over: Partial<LinkChallenge> = {}): LinkChallenge {
  return {
    iconId: 4711,
    iconName: { de: 'Poro-Krone', en: 'Poro Crown' },
    expiresAt: new Date(NOW + 9.5 * 60_000).toISOString(),
    riotId: 'Ahri Main#EUW',
    ...over,
  };
}

function account(over: Partial<AccountLink> = {}): AccountLink {
  return { linked: false, riotId: null, profileUrl: null, lastUpload: null, visibility: null, pending: null, website: WEBSITE, ...over };
}

const LINKED = account({
  linked: true,
  riotId: 'Ahri Main#EUW',
  profileUrl: `${WEBSITE}/p/ahri-main-euw`,
  lastUpload: '2026-01-02T03:04:05Z',
  visibility: 'public',
});

function uploadResult(over: Partial<UploadResult> = {}): UploadResult {
  return { snapshotId: 's1', trustLevel: 'plausible', items: 1234, warnings: [], profileUrl: `${WEBSITE}/p/x`, ...over };
}

type Handler = (args: Record<string, unknown>) => unknown;

let bridge: FakeBridge;
let setIntervalSpy: MockInstance<typeof setInterval>;
let savedTz: string | undefined;

/** Answers `cmd` with promises the test settles, in call order. */
function hold(cmd: string): Deferred<unknown>[] {
  const list: Deferred<unknown>[] = [];
  bridge.on(cmd, () => {
    const d = deferred();
    list.push(d);
    return d.promise;
  });
  return list;
}

function start({
  lang = 'de',
  status = CONNECTED,
  status_: statusAnswer = account(),
  answers = {},
}: { lang?: Language; status?: ConnectionStatus; status_?: AccountLink; answers?: Record<string, Handler> } = {}) {
  languageStore.lang = lang;
  appStore.status = status;
  bridge = installBridge(
    new FakeBridge({
      account_status: () => statusAnswer,
      export_collection: (a) => `/home/p/Downloads/lol-trovanta-20260301-1200.${String(a.format)}`,
      link_start: () => challenge(),
      link_verify: () => ({ linked: false, iconId: 4711, currentIconId: 29, profileUrl: null }),
      link_cancel: () => null,
      unlink_account: () => null,
      upload_snapshot: () => uploadResult(),
      open_website: () => null,
      ...answers,
    }),
  );
  return render(SharePage);
}

const box = () => document.querySelector('.website') as HTMLElement;
const exportBox = () => document.querySelector('.export') as HTMLElement;
const buttonsIn = (el: HTMLElement) => Array.from(el.querySelectorAll('button')).map((b) => [b.textContent!.trim(), !b.disabled] as const);
const flush = () => new Promise((r) => setTimeout(r, 0));
const statusCalls = () => bridge.callsOf('account_status').map((c) => c.args.online);

/** The poll as the view scheduled it. */
function poll(): { id: unknown; fire: () => void } {
  const index = setIntervalSpy.mock.calls.findIndex(([, ms]) => ms === LINK_POLL_MS);
  expect(index).toBeGreaterThanOrEqual(0);
  return { id: setIntervalSpy.mock.results[index]!.value, fire: setIntervalSpy.mock.calls[index]![0] as () => void };
}

beforeAll(() => {
  savedTz = process.env.TZ;
  process.env.TZ = 'Europe/Berlin';
});

afterAll(() => {
  process.env.TZ = savedTz;
});

beforeEach(() => {
  setIntervalSpy = vi.spyOn(globalThis, 'setInterval');
  appStore.now = NOW;
});

afterEach(() => {
  cleanup();
  removeBridge();
  languageStore.lang = 'de';
  appStore.status = { state: 'starting' };
  appStore.raw = null;
});

describe('helpers', () => {
  test.each([
    { what: '9.5 minutes round up', expiresAt: '2026-03-01T12:09:30Z', n: 10 },
    { what: '89 s', expiresAt: '2026-03-01T12:01:29Z', n: 1 },
    { what: '29 s', expiresAt: '2026-03-01T12:00:29Z', n: 0 },
    { what: '30 s', expiresAt: '2026-03-01T12:00:30Z', n: 1 },
    { what: 'an offset', expiresAt: '2026-03-01T13:15:00+01:00', n: 15 },
    { what: 'expired', expiresAt: '2026-03-01T11:00:00Z', n: 0 },
    { what: 'not a date', expiresAt: 'bald', n: 0 },
    { what: 'empty', expiresAt: '', n: 0 },
  ])('minutes left: $what gives $n', ({ expiresAt, n }) => {
    expect(minutesLeft(expiresAt, NOW)).toBe(n);
  });

  const icons = [{ iconId: 4711, title: 'Krone aus dem Katalog', purchaseDate: null, owned: false, price: null }];
  test.each<{ what: string; iconName: LinkChallenge['iconName']; lang: Language; withIcons: boolean; name: string | null }>([
    { what: 'the UI language first', iconName: { de: 'Poro-Krone', en: 'Poro Crown' }, lang: 'en', withIcons: true, name: 'Poro Crown' },
    { what: 'then the other language', iconName: { de: 'Poro-Krone', en: null }, lang: 'en', withIcons: true, name: 'Poro-Krone' },
    { what: 'then the collection', iconName: { de: null, en: null }, lang: 'de', withIcons: true, name: 'Krone aus dem Katalog' },
    { what: 'else none', iconName: { de: null, en: null }, lang: 'de', withIcons: false, name: null },
  ])('icon name: $what', ({ iconName, lang, withIcons, name }) => {
    expect(challengeIconName(challenge({ iconName }), lang, withIcons ? icons : undefined)).toBe(name);
  });

  test.each([
    { website: 'https://velmora.example', site: 'velmora.example' },
    { website: 'http://velmora.example', site: 'http://velmora.example' },
    { website: 'https://a.example/https://b', site: 'a.example/https://b' },
  ])('site name of $website', ({ website, site }) => {
    expect(siteName(website)).toBe(site);
  });

  test.each<{ lang: Language; values: [string, string][]; trust: [string, string][]; upload: [string, string][] }>([
    {
      lang: 'de',
      values: [
        ['public', 'öffentlich'],
        ['link', 'nur per Link'],
        ['unlisted', 'nur per Link'],
        ['private', 'privat'],
        ['friends', 'friends'],
      ],
      trust: [
        ['plausible', 'plausibel geprüft'],
        ['linked', 'verknüpft, mit Hinweisen'],
        ['', ''],
        ['manual', 'manual'],
      ],
      upload: [
        ['2026-01-02T03:04:05Z', '02.01.2026, 04:04'],
        ['gestern', 'gestern'],
      ],
    },
    {
      lang: 'en',
      values: [
        ['public', 'public'],
        ['link', 'link only'],
        ['unlisted', 'link only'],
        ['private', 'private'],
        ['friends', 'friends'],
      ],
      trust: [
        ['plausible', 'checked as plausible'],
        ['linked', 'linked, with notes'],
        ['', ''],
        ['manual', 'manual'],
      ],
      upload: [
        ['2026-01-02T03:04:05Z', '2 Jan 2026, 04:04'],
        ['gestern', 'gestern'],
      ],
    },
  ])('visibility, trust and upload time in $lang', ({ lang, values, trust, upload }) => {
    languageStore.lang = lang;
    expect(values.map(([v]) => visibilityText(v))).toEqual(values.map(([, t]) => t));
    expect(trust.map(([v]) => trustText(v))).toEqual(trust.map(([, t]) => t));
    expect(upload.map(([v]) => formatUploadTime(v))).toEqual(upload.map(([, t]) => t));
  });
});

describe('website box modes', () => {
  test.each<{ lang: Language; notLinked: string[]; pending: string[]; linked: string[]; buttons: Record<string, string[]> }>([
    {
      lang: 'de',
      notLinked: [
        'Verknüpfe deinen Account, um deine Sammlung auf velmora.example zu zeigen und mit anderen zu vergleichen.',
        'Dafür setzt du kurz ein vorgegebenes Gratis-Profil-Icon. Kein Passwort, kein Riot-Login nötig.',
      ],
      pending: [
        'Setze im League Client dieses Profil-Icon, damit die Website sieht, dass dir Ahri Main#EUW gehört:',
        'Icon-Name: Poro-Krone',
        'Im Client oben rechts auf dein Profilbild klicken.',
        'Das gezeigte Icon auswählen und speichern (es ist ein Gratis-Icon). Im Client kannst du nach dem Namen suchen.',
        'Hier auf „Prüfen“ klicken. Die App prüft auch alle 30 Sekunden selbst.',
        'Noch etwa 10 Minuten gültig. Die App ändert dein Icon nie selbst.',
      ],
      linked: ['Account', 'Ahri Main#EUW', 'Letzter Upload', '02.01.2026, 04:04', 'Sichtbarkeit', 'öffentlich'],
      buttons: {
        notLinked: ['Account verknüpfen', 'Website öffnen'],
        pending: ['Prüfen', 'Abbrechen'],
        linked: ['Sammlung hochladen', 'Profil öffnen', 'Auf der Website einloggen', 'Verknüpfung auf diesem Gerät entfernen'],
      },
    },
    {
      lang: 'en',
      notLinked: [
        'Link your account to show your collection on velmora.example and compare it with others.',
        'You only set a given free profile icon for a moment. No password, no Riot login needed.',
      ],
      pending: [
        'Set this profile icon in the League client so the website can see that Ahri Main#EUW belongs to you:',
        'Icon name: Poro Crown',
        'Click your profile picture at the top right of the client.',
        'Select the icon shown and save (it is a free icon). You can search for its name in the client.',
        'Click “Check” here. The app also checks on its own every 30 seconds.',
        'Valid for about 10 more minutes. The app never changes your icon itself.',
      ],
      linked: ['Account', 'Ahri Main#EUW', 'Last upload', '2 Jan 2026, 04:04', 'Visibility', 'public'],
      buttons: {
        notLinked: ['Link account', 'Open website'],
        pending: ['Check', 'Cancel'],
        linked: ['Upload collection', 'Open profile', 'Log in on the website', 'Remove the link on this device'],
      },
    },
  ])('every mode in $lang', async ({ lang, notLinked, pending, linked, buttons }) => {
    const texts = (sel: string) => Array.from(box().querySelectorAll(sel)).map((e) => e.textContent!.trim());
    const names = () => buttonsIn(box()).map(([n]) => n);

    start({ lang, status_: account() });
    await waitFor(() => expect(texts('p')).toEqual(notLinked));
    expect(box().querySelector('h2')).toHaveTextContent(lang === 'de' ? 'Velmora-Website' : 'Velmora website');
    expect(names()).toEqual(buttons.notLinked);
    cleanup();

    start({ lang, status_: account({ pending: challenge() }) });
    await waitFor(() => expect(texts('p, figcaption, li')).toEqual(pending));
    expect(box().querySelector('img')).toHaveAttribute('alt', lang === 'de' ? 'Poro-Krone' : 'Poro Crown');
    expect(box().querySelector('img')!.getAttribute('src')).toMatch(/\/profile-icons\/4711\.jpg$/);
    expect(names()).toEqual(buttons.pending);
    cleanup();

    // Linked wins over a challenge still held.
    start({ lang, status_: { ...LINKED, pending: challenge() } });
    await waitFor(() => expect(texts('dt, dd')).toEqual(linked));
    expect(names()).toEqual(buttons.linked);
  });

  test('loading until account_status answers, which is asked online at creation', async () => {
    start();
    const answers = hold('account_status');
    cleanup();
    render(SharePage);
    await waitFor(() => expect(answers).toHaveLength(1));
    expect(box()).toHaveTextContent('Lade…');
    expect(statusCalls().slice(-1)).toEqual([true]);
    answers[0]!.resolve(account());
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
  });

  test('a linked account without an upload or a visibility', async () => {
    start({ lang: 'en', status_: { ...LINKED, lastUpload: null, visibility: '' } });
    await waitFor(() =>
      expect(Array.from(box().querySelectorAll('dt, dd')).map((e) => e.textContent)).toEqual([
        'Account',
        'Ahri Main#EUW',
        'Last upload',
        'never',
      ]),
    );
  });

  test('a date that does not read as one: last upload shows the text, the challenge 0 minutes', async () => {
    start({ lang: 'en', status_: { ...LINKED, lastUpload: 'yesterday-ish' } });
    await waitFor(() => expect(box()).toHaveTextContent('Last upload yesterday-ish'));
    cleanup();
    start({ lang: 'en', status_: account({ pending: challenge({ expiresAt: 'soon' }) }) });
    await waitFor(() => expect(box()).toHaveTextContent('Valid for about 0 more minutes.'));
  });

  test('the minutes follow the clock', async () => {
    start({ lang: 'en', status_: account({ pending: challenge() }) });
    await waitFor(() => expect(box()).toHaveTextContent('Valid for about 10 more minutes.'));
    appStore.now = NOW + 60_000;
    await waitFor(() => expect(box()).toHaveTextContent('Valid for about 9 more minutes.'));
  });

  test.each([
    {
      what: 'the collection',
      icons: [{ iconId: 4711, title: 'Krone', purchaseDate: null, owned: false, price: null }],
      alt: 'Krone',
      caption: 'Icon-Name: Krone',
    },
    { what: 'no name anywhere', icons: [], alt: 'Icon 4711', caption: null },
  ])('icon named from $what', async ({ icons, alt, caption }) => {
    appStore.raw = collection({ icons });
    start({ status_: account({ pending: challenge({ iconName: { de: null, en: null } }) }) });
    await waitFor(() => expect(box().querySelector('img')).not.toBeNull());
    const img = box().querySelector('img');
    expect(img).toHaveAttribute('alt', alt);
    expect(box().querySelector('figcaption')?.textContent ?? null).toBe(caption);
  });
});

describe('without the client', () => {
  test('export, link and upload are disabled; opening the website and unlinking are not', async () => {
    start({ status: { state: 'notRunning', retryInMs: 1000 } });
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    expect(buttonsIn(exportBox())).toEqual([
      ['Als CSV', false],
      ['Als JSON', false],
    ]);
    expect(exportBox()).toHaveTextContent('Für den Export muss der League Client laufen und eingeloggt sein.');
    expect(buttonsIn(box())).toEqual([
      ['Account verknüpfen', false],
      ['Website öffnen', true],
    ]);
    cleanup();

    start({ status: { state: 'notRunning', retryInMs: 1000 }, status_: LINKED });
    await waitFor(() => expect(box().querySelector('dl')).not.toBeNull());
    expect(buttonsIn(box())).toEqual([
      ['Sammlung hochladen', false],
      ['Profil öffnen', true],
      ['Auf der Website einloggen', true],
      ['Verknüpfung auf diesem Gerät entfernen', true],
    ]);
  });

  test('with the client the hint is gone', async () => {
    start();
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    expect(exportBox()).not.toHaveTextContent('Für den Export');
  });
});

describe('export', () => {
  test('a run disables both buttons and names itself; the path follows; a failure keeps it and shows below the website box', async () => {
    start({ lang: 'en' });
    await waitFor(() => expect(box()).toHaveTextContent('Link account'));
    const exports = hold('export_collection');

    await fireEvent.click(screen.getByRole('button', { name: 'As JSON' }));
    expect(bridge.callsOf('export_collection')[0]!.args).toEqual({ format: 'json' });
    expect(buttonsIn(exportBox())).toEqual([
      ['As CSV', false],
      ['Exporting…', false],
    ]);
    expect(buttonsIn(box())).toEqual([
      ['Link account', false],
      ['Open website', false],
    ]);
    exports[0]!.resolve('/home/p/Downloads/lol-trovanta-20260301-1200.json');
    await waitFor(() =>
      expect(exportBox().querySelector('.saved')).toHaveTextContent('Saved: /home/p/Downloads/lol-trovanta-20260301-1200.json'),
    );
    expect(exportBox().querySelector('.saved code')).toHaveTextContent('/home/p/Downloads/lol-trovanta-20260301-1200.json');

    await fireEvent.click(screen.getByRole('button', { name: 'As CSV' }));
    expect(buttonsIn(exportBox())[0]).toEqual(['Exporting…', false]);
    exports[1]!.reject('The Downloads folder cannot be written\n(os error 13)');
    await waitFor(() => expect(box().querySelector('.error')).not.toBeNull());
    expect(box().querySelector('.error')!.textContent).toBe('The Downloads folder cannot be written\n(os error 13)');
    expect(exportBox().querySelector('.saved')).toHaveTextContent('Saved: /home/p/Downloads/lol-trovanta-20260301-1200.json');
    expect(buttonsIn(exportBox())).toEqual([
      ['As CSV', true],
      ['As JSON', true],
    ]);
  });
});

describe('linking', () => {
  test('link, a check that finds nothing, a check that finds the icon, then linked', async () => {
    start({ lang: 'en' });
    await waitFor(() => expect(box()).toHaveTextContent('Link account'));
    const starts = hold('link_start');
    await fireEvent.click(screen.getByRole('button', { name: 'Link account' }));
    expect(buttonsIn(box())).toEqual([
      ['Starting…', false],
      ['Open website', false],
    ]);
    starts[0]!.resolve(challenge());
    await waitFor(() => expect(box()).toHaveTextContent('Valid for about 10 more minutes.'));

    await fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    await waitFor(() =>
      expect(box().querySelector('.info')).toHaveTextContent('The icon is not set yet. Changes sometimes take a minute or two at Riot.'),
    );

    const verifies = hold('link_verify');
    bridge.on('account_status', () => LINKED);
    await fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    expect(buttonsIn(box())).toEqual([
      ['Checking…', false],
      ['Cancel', true],
    ]);
    verifies[0]!.resolve({ linked: true, iconId: 4711, currentIconId: 4711, profileUrl: null });
    await waitFor(() => expect(box().querySelector('dl')).not.toBeNull());
    expect(box().querySelector('.info')).toHaveTextContent('Linked. You can switch your profile icon back now.');
    expect(statusCalls()).toEqual([true, true]);
  });

  test('a failed link start shows its text and stays not linked', async () => {
    start({ answers: { link_start: () => Promise.reject('Die Website ist nicht erreichbar.') } });
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    await fireEvent.click(screen.getByRole('button', { name: 'Account verknüpfen' }));
    await waitFor(() => expect(box().querySelector('.error')).toHaveTextContent('Die Website ist nicht erreichbar.'));
    expect(buttonsIn(box())[0]).toEqual(['Account verknüpfen', true]);
  });

  test('a failed manual check shows its text and refreshes locally; a dropped challenge ends the pending mode', async () => {
    start({
      status_: account({ pending: challenge() }),
      answers: { link_verify: () => Promise.reject('Die Verknüpfung ist abgelaufen. Bitte starte sie neu.') },
    });
    await waitFor(() => expect(box()).toHaveTextContent('Prüfen'));
    bridge.on('account_status', () => account());
    await fireEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    expect(box().querySelector('.error')).toHaveTextContent('Die Verknüpfung ist abgelaufen. Bitte starte sie neu.');
    expect(statusCalls()).toEqual([true, false]);
  });

  test.each([
    {
      what: 'finds nothing',
      verify: () => ({ linked: false, iconId: 4711, currentIconId: 1, profileUrl: null }),
      refresh: [true],
      mode: 'Prüfen',
    },
    { what: 'fails', verify: () => Promise.reject('Zeitüberschreitung'), refresh: [true, false], mode: 'Account verknüpfen' },
  ])('the poll that $what shows nothing', async ({ verify, refresh, mode }) => {
    start({ status_: account({ pending: challenge() }), answers: { link_verify: verify } });
    await waitFor(() => expect(box()).toHaveTextContent('Prüfen'));
    bridge.on('account_status', () => account());
    poll().fire();
    await waitFor(() => expect(bridge.callsOf('link_verify')).toHaveLength(1));
    await waitFor(() => expect(statusCalls()).toEqual(refresh));
    await flush();
    expect(box()).toHaveTextContent(mode);
    expect(box().querySelector('.info')).toBeNull();
    expect(box().querySelector('.error')).toBeNull();
  });

  test('the poll runs only with a challenge and no check running, and stops with the view', async () => {
    const clear = vi.spyOn(globalThis, 'clearInterval');
    const view = start({ status_: account() });
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    poll().fire();
    await flush();
    expect(bridge.callsOf('link_verify')).toHaveLength(0);

    bridge.on('account_status', () => account({ pending: challenge() }));
    await fireEvent.click(screen.getByRole('button', { name: 'Account verknüpfen' }));
    await waitFor(() => expect(box()).toHaveTextContent('Prüfen'));
    const verifies = hold('link_verify');
    await fireEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    poll().fire();
    await flush();
    expect(verifies).toHaveLength(1);
    verifies[0]!.resolve({ linked: false, iconId: 4711, currentIconId: 1, profileUrl: null });
    await waitFor(() => expect(box().querySelector('.info')).toHaveTextContent('Das Icon ist noch nicht gesetzt.'));

    const { id } = poll();
    view.unmount();
    expect(clear).toHaveBeenCalledWith(id);
  });

  test('a check runs beside a busy export; Cancel is never disabled and keeps the lines', async () => {
    start({ status_: account({ pending: challenge() }) });
    await waitFor(() => expect(box()).toHaveTextContent('Prüfen'));
    await fireEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    await waitFor(() => expect(box().querySelector('.info')).not.toBeNull());

    const exports = hold('export_collection');
    await fireEvent.click(screen.getByRole('button', { name: 'Als CSV' }));
    // The export cleared the info line; a check result brings it back while the export runs.
    expect(box().querySelector('.info')).toBeNull();
    const verifies = hold('link_verify');
    await fireEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    expect(verifies).toHaveLength(1);
    expect(buttonsIn(box())).toEqual([
      ['Prüfe…', false],
      ['Abbrechen', true],
    ]);
    verifies[0]!.resolve({ linked: false, iconId: 4711, currentIconId: 1, profileUrl: null });
    await waitFor(() => expect(box().querySelector('.info')).not.toBeNull());
    exports[0]!.reject('Nicht mit dem League Client verbunden');
    await waitFor(() => expect(box().querySelector('.error')).not.toBeNull());
    // A check leaves the error line alone.
    await fireEvent.click(screen.getByRole('button', { name: 'Prüfen' }));
    verifies[1]!.resolve({ linked: false, iconId: 4711, currentIconId: 1, profileUrl: null });
    await waitFor(() => expect(buttonsIn(box())[0]).toEqual(['Prüfen', true]));
    expect(box().querySelector('.error')).toHaveTextContent('Nicht mit dem League Client verbunden');

    await fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    await waitFor(() => expect(box()).toHaveTextContent('Account verknüpfen'));
    expect(bridge.callsOf('link_cancel')).toHaveLength(1);
    expect(box().querySelector('.error')).toHaveTextContent('Nicht mit dem League Client verbunden');
    // The info line was cleared by the export; the check set it again.
    expect(box().querySelector('.info')).toHaveTextContent('Das Icon ist noch nicht gesetzt.');
  });
});

describe('linked', () => {
  test('upload shows the result and refreshes online; a failed upload keeps the earlier result', async () => {
    start({ lang: 'en', status_: LINKED });
    await waitFor(() => expect(box().querySelector('dl')).not.toBeNull());
    const uploads = hold('upload_snapshot');
    await fireEvent.click(screen.getByRole('button', { name: 'Upload collection' }));
    expect(buttonsIn(box())).toEqual([
      ['Uploading…', false],
      ['Open profile', false],
      ['Log in on the website', false],
      ['Remove the link on this device', false],
    ]);
    bridge.on('account_status', () => ({ ...LINKED, lastUpload: '2026-03-01T12:00:00Z' }));
    uploads[0]!.resolve(uploadResult({ trustLevel: 'linked', items: 1500, warnings: ['3 unknown skins', 'old game version'] }));
    await waitFor(() => expect(box()).toHaveTextContent('Last upload 1 Mar 2026, 13:00'));
    expect(box().querySelector('.uploaded')).toHaveTextContent('1500 items uploaded (linked, with notes).');
    expect(box()).toHaveTextContent('Notes from the server: 3 unknown skins, old game version');
    expect(statusCalls()).toEqual([true, true]);

    await fireEvent.click(screen.getByRole('button', { name: 'Upload collection' }));
    uploads[1]!.reject('The League client account is not the linked one.');
    await waitFor(() => expect(box().querySelector('.error')).toHaveTextContent('The League client account is not the linked one.'));
    expect(box().querySelector('.uploaded')).toHaveTextContent('1500 items uploaded (linked, with notes).');
  });

  test('an empty trust level leaves empty parentheses and no notes line', async () => {
    start({ status_: LINKED, answers: { upload_snapshot: () => uploadResult({ trustLevel: '', items: 7 }) } });
    await waitFor(() => expect(box().querySelector('dl')).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Sammlung hochladen' }));
    await waitFor(() => expect(box().querySelector('.uploaded')!.textContent).toBe('7 Items hochgeladen ().'));
    expect(box()).not.toHaveTextContent('Hinweise vom Server');
  });

  test.each([
    { what: 'succeeds', unlink: () => null, error: null },
    { what: 'fails', unlink: () => Promise.reject('Der Schlüsselbund ist gesperrt.'), error: 'Der Schlüsselbund ist gesperrt.' },
  ])('unlink that $what clears the upload result and refreshes locally', async ({ unlink, error }) => {
    start({ status_: LINKED, answers: { unlink_account: unlink } });
    await waitFor(() => expect(box().querySelector('dl')).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Sammlung hochladen' }));
    await waitFor(() => expect(box().querySelector('.uploaded')).not.toBeNull());

    bridge.on('account_status', () => (error ? LINKED : account()));
    await fireEvent.click(screen.getByRole('button', { name: 'Verknüpfung auf diesem Gerät entfernen' }));
    await waitFor(() => expect(statusCalls()).toEqual([true, true, false]));
    await flush();
    expect(box().querySelector('.uploaded')).toBeNull();
    expect(box().querySelector('.error')?.textContent ?? null).toBe(error);
    expect(box()).toHaveTextContent(error ? 'Sammlung hochladen' : 'Account verknüpfen');
  });

  test.each([
    { mode: 'linked', button: 'Open profile', target: 'profile' },
    { mode: 'linked', button: 'Log in on the website', target: 'login' },
    { mode: 'not linked', button: 'Open website', target: 'home' },
  ])('$button opens the $target page; a failure shows its text', async ({ mode, button, target }) => {
    start({ lang: 'en', status_: mode === 'linked' ? LINKED : account() });
    const opens = hold('open_website');
    await fireEvent.click(await screen.findByRole('button', { name: button }));
    expect(bridge.callsOf('open_website')[0]!.args).toEqual({ target });
    expect(buttonsIn(box()).every(([, enabled]) => !enabled)).toBe(true);
    opens[0]!.reject('No browser could be started');
    await waitFor(() => expect(within(box()).getByText('No browser could be started')).toHaveClass('error'));
    expect(buttonsIn(box()).every(([, enabled]) => enabled)).toBe(true);
  });
});
