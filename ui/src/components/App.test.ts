import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ConnectionStatus } from '../lib/bindings';
import { FakeBridge, installBridge, removeBridge } from '../test/fake-bridge';
import { CONNECTED, collection, skin } from '../test/fixtures';

// The stores are created once per page load, so every test loads the page's modules afresh.
let cleanup: (() => void) | undefined;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.lang = '';
});

afterEach(() => {
  cleanup?.();
  cleanup = undefined;
  removeBridge();
});

interface Start {
  stored?: Record<string, string>;
  browser?: string;
  status?: ConnectionStatus;
  answers?: Record<string, (args: Record<string, unknown>) => unknown>;
}

async function startPage({ stored = {}, browser = 'de-DE', status = { state: 'starting' }, answers = {} }: Start = {}) {
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  vi.spyOn(Navigator.prototype, 'languages', 'get').mockReturnValue([browser]);
  const bridge = installBridge(
    new FakeBridge({
      set_language: () => null,
      app_info: () => ({ version: '0.5.2', disclaimer: 'Fan project, not endorsed by anyone.' }),
      get_status: () => status,
      get_collection: () => collection(),
      localized_names: () => ({ locale: 'en_GB', skins: {}, icons: {}, champions: {}, cosmetics: {} }),
      ...answers,
    }),
  );
  vi.resetModules();
  const tl = await import('@testing-library/svelte');
  const { default: App } = await import('./App.svelte');
  const { appStore } = await import('../lib/app.svelte');
  const view = tl.render(App);
  cleanup = tl.cleanup;
  await tl.waitFor(() => expect(bridge.callsOf('get_status')).toHaveLength(1));
  await tl.waitFor(() => expect(view.container.querySelector('footer')).toHaveTextContent('Fan project'));
  const line = () => view.container.querySelector('.status') as HTMLElement;
  return { tl, view, bridge, appStore, line };
}

const AUTO_DE = 'Die App verbindet sich automatisch, sobald der Client läuft.';
const AUTO_EN = 'The app connects automatically as soon as the client is running.';

// What the masthead's connection line shows for each state, in both languages.
const STATES: {
  name: string;
  status: ConnectionStatus;
  tone: string;
  de: [string, string];
  en: [string, string];
  offlineTitle: { de: string; en: string } | null;
}[] = [
  {
    name: 'starting',
    status: { state: 'starting' },
    tone: 'idle',
    de: ['Suche League Client…', AUTO_DE],
    en: ['Looking for the League client…', AUTO_EN],
    offlineTitle: { de: 'Suche League Client…', en: 'Looking for the League client…' },
  },
  {
    name: 'not running',
    status: { state: 'notRunning', retryInMs: 4000 },
    tone: 'idle',
    de: ['Client nicht gestartet', AUTO_DE],
    en: ['Client not running', AUTO_EN],
    offlineTitle: { de: 'League Client nicht gefunden', en: 'League client not found' },
  },
  {
    name: 'not logged in',
    status: { state: 'notLoggedIn', port: 50123, retryInMs: 2000 },
    tone: 'warn',
    de: ['Bitte im Client einloggen', AUTO_DE],
    en: ['Please log in to the client', AUTO_EN],
    offlineTitle: { de: 'Client gefunden', en: 'Client found' },
  },
  {
    name: 'error',
    status: { state: 'error', message: 'TLS-Fehler: Zertifikat abgelehnt\nDetails: Aussteller unbekannt', retryInMs: 8000 },
    tone: 'err',
    de: ['Verbindungsfehler', 'TLS-Fehler: Zertifikat abgelehnt\nDetails: Aussteller unbekannt'],
    en: ['Connection error', 'TLS-Fehler: Zertifikat abgelehnt\nDetails: Aussteller unbekannt'],
    offlineTitle: { de: 'Verbindungsfehler', en: 'Connection error' },
  },
  {
    name: 'connected',
    status: CONNECTED,
    tone: 'ok',
    de: ['Client verbunden', 'gerade eben synchronisiert'],
    en: ['Client connected', 'synced just now'],
    offlineTitle: null,
  },
];

const CASES = STATES.flatMap((s) => [
  { ...s, lang: 'de' as const, stored: {} as Record<string, string>, texts: s.de },
  { ...s, lang: 'en' as const, stored: { lang: 'en' } as Record<string, string>, texts: s.en },
]);

describe('connection line', () => {
  test.each(CASES)('$name in $lang', async ({ status, tone, lang, stored, texts, offlineTitle }) => {
    const { tl, view, line } = await startPage({ stored, status });
    const [stateText, detail] = texts;

    await tl.waitFor(() => expect(line().querySelector('.detail')!.textContent).toBe(detail));
    expect(line().querySelector('.state-text')).toHaveTextContent(stateText);
    expect(line().dataset.tone).toBe(tone);
    expect(document.documentElement.lang).toBe(lang);

    const offline = view.container.querySelector('.offline');
    if (offlineTitle) {
      expect(offline!.querySelector('h2')).toHaveTextContent(offlineTitle[lang]);
    } else {
      expect(offline).toBeNull();
    }
  });

  test('a connected player is shown with Riot ID, level badge and avatar tooltip', async () => {
    const { tl, view, line } = await startPage({ status: CONNECTED });
    await tl.waitFor(() => expect(line()).toHaveTextContent('· Ahri Main#EUW'));
    const avatar = view.container.querySelector('.avatar') as HTMLElement;
    expect(avatar.title).toBe('Ahri Main#EUW · Level 321');
    expect(avatar.querySelector('.level')).toHaveTextContent('321');
    expect(avatar.querySelector('img')!.getAttribute('src')).toMatch(/\/profile-icons\/4567\.jpg$/);
  });

  test('before any status the avatar shows "?", has no level and Sync is disabled', async () => {
    const { view } = await startPage();
    const avatar = view.container.querySelector('.avatar') as HTMLElement;
    expect(avatar).toHaveTextContent(/^\?$/);
    expect(avatar.title).toBe('Nicht verbunden');
    expect(view.getByRole('button', { name: /Synchronisieren/ })).toBeDisabled();
    expect(view.container.querySelector('.offline h2')).toHaveTextContent('Suche League Client…');
    expect(view.container.querySelector('.offline p')).toBeNull();
    expect(view.container.querySelector('img.hero')).toBeNull();
  });

  test('a multi-line error keeps its line breaks in the offline panel', async () => {
    const message = 'Zeile eins\nZeile zwei';
    const { tl, view } = await startPage({ status: { state: 'error', message, retryInMs: 1000 } });
    await tl.waitFor(() => expect(view.container.querySelector('.offline p')!.textContent).toBe(message));
  });
});

describe('status changes', () => {
  test('each "status-changed" event replaces the shown state, in arrival order', async () => {
    const { tl, bridge, line } = await startPage({ status: { state: 'starting' } });
    bridge.deliver('status-changed', { state: 'notRunning', retryInMs: 1000 });
    bridge.deliver('status-changed', { state: 'notLoggedIn', port: 1, retryInMs: 1000 });
    await tl.waitFor(() => expect(line().querySelector('.state-text')).toHaveTextContent('Bitte im Client einloggen'));
    bridge.deliver('status-changed', CONNECTED);
    await tl.waitFor(() => expect(line().querySelector('.state-text')).toHaveTextContent('Client verbunden'));
    await tl.waitFor(() => expect(line().querySelector('.detail')).toHaveTextContent('gerade eben synchronisiert'));
    expect(bridge.callsOf('get_collection')).toHaveLength(1);
  });
});

describe('language', () => {
  test.each<{ what: string; stored: Record<string, string>; browser: string; lang: string }>([
    { what: 'German browser, nothing stored', stored: {}, browser: 'de-AT', lang: 'de' },
    { what: 'other browser language', stored: {}, browser: 'fr-FR', lang: 'en' },
    { what: 'stored "en" beats a German browser', stored: { lang: 'en' }, browser: 'de-DE', lang: 'en' },
    { what: 'stored "DE" is not a valid choice', stored: { lang: 'DE' }, browser: 'en-US', lang: 'en' },
  ])('$what gives $lang', async ({ stored, browser, lang }) => {
    const { bridge } = await startPage({ stored, browser });
    expect(document.documentElement.lang).toBe(lang);
    expect(bridge.callsOf('set_language')[0]!.args).toEqual({ lang });
    // Starting writes nothing to storage.
    expect(localStorage.getItem('lang')).toBe(stored.lang ?? null);
  });

  test('the switch changes every text at once, stores the choice and tells the back end', async () => {
    const { tl, view, bridge, line } = await startPage({ status: { state: 'notRunning', retryInMs: 1000 } });
    const en = view.getByRole('radio', { name: 'EN' });
    expect(view.getByRole('radio', { name: 'DE' })).toHaveAttribute('aria-checked', 'true');

    await tl.fireEvent.click(en);

    expect(en).toHaveAttribute('aria-checked', 'true');
    expect(line().querySelector('.state-text')).toHaveTextContent('Client not running');
    expect(view.getByRole('navigation', { name: 'Collection categories' })).toBeInTheDocument();
    expect(view.container.querySelector('.offline h2')).toHaveTextContent('League client not found');
    expect(localStorage.getItem('lang')).toBe('en');
    expect(document.documentElement.lang).toBe('en');
    expect(bridge.callsOf('set_language').map((c) => c.args.lang)).toEqual(['de', 'en']);
  });
});

describe('navigation and views', () => {
  test('without a collection five groups show; the skins group has a sub-navigation', async () => {
    const { tl, view, appStore } = await startPage({ status: { state: 'notRunning', retryInMs: 1000 } });
    const nav = view.getByRole('navigation', { name: 'Sammlungskategorien' });
    expect(
      tl
        .within(nav)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['Übersicht', 'Skins', 'Profil', 'Im Spiel', 'Statistik']);
    await tl.fireEvent.click(tl.within(nav).getByRole('button', { name: 'Skins' }));
    expect(appStore.view).toBe('skins');
    const sub = view.getByRole('navigation', { name: 'Skins' });
    expect(
      tl
        .within(sub)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['Skins', 'Chromas']);
  });

  test('diagnostics and account stay reachable while offline; other views give way to the panel', async () => {
    const { tl, view, bridge } = await startPage({ status: { state: 'notRunning', retryInMs: 1000 } });
    await tl.fireEvent.click(view.getByRole('button', { name: 'Diagnose öffnen' }));
    expect(view.container.querySelector('.offline')).toBeNull();
    expect(view.getByRole('button', { name: 'Diagnose' })).toHaveAttribute('aria-current', 'page');
    expect(view.getByRole('heading', { level: 2, name: 'Verbindung' })).toBeInTheDocument();

    await tl.fireEvent.click(view.getByRole('button', { name: /Teilen/ }));
    expect(view.container.querySelector('.offline')).toBeNull();
    expect(view.getByRole('heading', { level: 2, name: 'Velmora-Website' })).toBeInTheDocument();

    await tl.fireEvent.click(view.getByRole('button', { name: 'Übersicht' }));
    expect(view.container.querySelector('.offline')).not.toBeNull();

    // The chosen view returns when the client connects.
    bridge.deliver('status-changed', CONNECTED);
    await tl.waitFor(() => expect(view.container.querySelector('.offline')).toBeNull());
    expect(view.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual(['Zuletzt hinzugefügt', 'Trovanta']);
  });
});

// The in-game tabs name their categories as the overview's counters do.
test.each([
  { browser: 'de-DE', group: 'Im Spiel', tabs: ['Sticker', 'Ward-Skins', 'Nexus-Finisher'] },
  { browser: 'en-GB', group: 'In game', tabs: ['Emotes', 'Ward skins', 'Nexus finishers'] },
])('$browser: the $group tabs read as the overview names their categories', async ({ browser, group, tabs }) => {
  const { tl, view } = await startPage({ browser, status: CONNECTED });
  await tl.waitFor(() => expect(view.container.querySelectorAll('.counter')).toHaveLength(12));
  const counters = [...view.container.querySelectorAll('.counter .label')].map((l) => l.textContent);
  const nav = view.getByRole('navigation', { name: browser === 'de-DE' ? 'Sammlungskategorien' : 'Collection categories' });
  await tl.fireEvent.click(tl.within(nav).getByRole('button', { name: group }));
  const shown = tl
    .within(view.getByRole('navigation', { name: group }))
    .getAllByRole('button')
    .map((b) => b.textContent);
  expect(shown).toEqual(tabs);
  for (const tab of tabs) expect(counters).toContain(tab);
});

describe('masthead artwork and names', () => {
  test('a failed hero image hides hero and credit until another hero skin is chosen', async () => {
    let version = 0;
    const { tl, view, bridge, appStore } = await startPage({
      status: CONNECTED,
      answers: { get_collection: () => collection({ skins: [skin({ skinId: 100 + version++, name: `Skin ${version}` })] }) },
    });
    const hero = () => view.container.querySelector('img.hero');
    await tl.waitFor(() => expect(hero()).not.toBeNull());
    expect(view.container.querySelector('.credit')).toHaveTextContent('Skin 1');

    await tl.fireEvent.error(hero()!);
    expect(hero()).toBeNull();
    expect(view.container.querySelector('.credit')).toBeNull();

    await appStore.sync();
    await tl.waitFor(() => expect(view.container.querySelector('.credit')).toHaveTextContent('Skin 2'));
    expect(hero()).not.toBeNull();
    expect(bridge.callsOf('get_collection')).toHaveLength(2);
  });

  test('a failed avatar shows the letter for good, even for another player', async () => {
    const { tl, view, bridge } = await startPage({ status: CONNECTED });
    const avatar = () => view.container.querySelector('.avatar') as HTMLElement;
    await tl.fireEvent.error(avatar().querySelector('img')!);
    expect(avatar().querySelector('.letter')).toHaveTextContent('A');

    bridge.deliver('status-changed', { ...CONNECTED, summoner: { ...CONNECTED.summoner, gameName: 'Zed', profileIconId: 1 } });
    await tl.waitFor(() => expect(avatar().querySelector('.letter')).toHaveTextContent('Z'));
    expect(avatar().querySelector('img')).toBeNull();
  });

  test('names of the UI language are laid over a collection in another client language', async () => {
    const { tl, view, bridge } = await startPage({
      status: CONNECTED,
      answers: {
        get_collection: () => collection({ clientLocale: 'fr_FR', skins: [skin({ skinId: 7, name: 'Ahri Dynastie' })] }),
        localized_names: (a) => ({
          locale: String(a.lang),
          skins: { '7': a.lang === 'de' ? 'Dynastie-Ahri' : 'Dynasty Ahri' },
          icons: {},
          champions: {},
          cosmetics: {},
        }),
      },
    });
    const credit = () => view.container.querySelector('.credit');
    await tl.waitFor(() => expect(credit()).toHaveTextContent('Dynastie-Ahri'));
    await tl.fireEvent.click(view.getByRole('radio', { name: 'EN' }));
    await tl.waitFor(() => expect(credit()).toHaveTextContent('Dynasty Ahri'));
    expect(bridge.callsOf('localized_names').map((c) => c.args.lang)).toEqual(['de', 'en']);
  });
});
