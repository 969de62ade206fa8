import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { appStore } from '../lib/app.svelte';
import type { ConnectionStatus, DumpEntryView, DumpResult, Language } from '../lib/bindings';
import { languageStore } from '../lib/language.svelte';
import { deferred, FakeBridge, installBridge, removeBridge, type Deferred } from '../test/fake-bridge';
import { CONNECTED } from '../test/fixtures';
import DiagnosticsPage, { LOCKFILE_PLACEHOLDER, SAVED_MARK_MS } from './DiagnosticsPage.svelte';

const NOT_LOGGED_IN: ConnectionStatus = { state: 'notLoggedIn', port: 50123, retryInMs: 2000 };

let bridge: FakeBridge;
let dumps: { args: Record<string, unknown>; done: Deferred<unknown> }[];

function start(
  { lang = 'de', status = CONNECTED, version = '0.5.2' as string | null } = {} as {
    lang?: Language;
    status?: ConnectionStatus;
    version?: string | null;
  },
) {
  languageStore.lang = lang;
  appStore.status = status;
  appStore.info = version === null ? null : { version, disclaimer: '' };
  dumps = [];
  bridge = installBridge(
    new FakeBridge({
      set_lockfile_path: () => null,
      run_raw_dump: (args) => {
        const done = deferred();
        dumps.push({ args, done });
        return done.promise;
      },
    }),
  );
  return render(DiagnosticsPage);
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  removeBridge();
  languageStore.lang = 'de';
  appStore.status = { state: 'starting' };
  appStore.info = null;
});

/** The connection list as [label, value] pairs. */
function rows(): [string, string][] {
  const dl = document.querySelector('dl')!;
  const dts = Array.from(dl.querySelectorAll('dt'));
  return dts.map((dt) => [dt.textContent!, (dt.nextElementSibling as HTMLElement).textContent!]);
}

describe('connection box', () => {
  const ERROR = 'TLS: Zertifikat abgelehnt\nAussteller unbekannt';
  test.each<{ what: string; status: ConnectionStatus; de: [string, string][]; en: [string, string][] }>([
    {
      what: 'starting',
      status: { state: 'starting' },
      de: [
        ['Status', 'starting'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'starting'],
        ['Version', 'v0.5.2'],
      ],
    },
    {
      what: 'not running, the delay rounded to seconds',
      status: { state: 'notRunning', retryInMs: 4499 },
      de: [
        ['Status', 'notRunning'],
        ['Nächster Versuch', '4 s'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'notRunning'],
        ['Next attempt', '4 s'],
        ['Version', 'v0.5.2'],
      ],
    },
    {
      what: 'not logged in: port, no source, no next attempt',
      status: NOT_LOGGED_IN,
      de: [
        ['Status', 'notLoggedIn'],
        ['Port', '50123'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'notLoggedIn'],
        ['Port', '50123'],
        ['Version', 'v0.5.2'],
      ],
    },
    {
      what: 'connected through the command line',
      status: CONNECTED,
      de: [
        ['Status', 'connected'],
        ['Port', '54321'],
        ['Quelle', 'Prozess-Commandline'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'connected'],
        ['Port', '54321'],
        ['Source', 'process command line'],
        ['Version', 'v0.5.2'],
      ],
    },
    {
      what: 'connected through a lockfile',
      status: { ...CONNECTED, source: { kind: 'lockfile', path: 'D:\\Games\\lockfile' } },
      de: [
        ['Status', 'connected'],
        ['Port', '54321'],
        ['Quelle', 'lockfile (D:\\Games\\lockfile)'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'connected'],
        ['Port', '54321'],
        ['Source', 'lockfile (D:\\Games\\lockfile)'],
        ['Version', 'v0.5.2'],
      ],
    },
    {
      what: 'error, a half second rounds up',
      status: { state: 'error', message: ERROR, retryInMs: 1500 },
      de: [
        ['Status', 'error'],
        ['Fehler', ERROR],
        ['Nächster Versuch', '2 s'],
        ['Version', 'v0.5.2'],
      ],
      en: [
        ['Status', 'error'],
        ['Error', ERROR],
        ['Next attempt', '2 s'],
        ['Version', 'v0.5.2'],
      ],
    },
  ])('$what', ({ status, de, en }) => {
    start({ status, lang: 'de' });
    expect(rows()).toEqual(de);
    cleanup();
    start({ status, lang: 'en' });
    expect(rows()).toEqual(en);
  });

  test('the status carries its state as class; the error keeps its line breaks', () => {
    start({ status: CONNECTED });
    expect(screen.getByText('connected')).toHaveClass('connected');
    cleanup();
    start({ status: { state: 'error', message: 'a\nb', retryInMs: 1000 } });
    const message = screen.getByText((_, el) => el?.tagName === 'DD' && el.textContent === 'a\nb');
    expect(message).toHaveClass('error');
  });

  test('the rows follow the status; the version reads "v" until the app info arrives', async () => {
    start({ status: { state: 'starting' }, version: null });
    expect(rows()).toEqual([
      ['Status', 'starting'],
      ['Version', 'v'],
    ]);
    appStore.status = NOT_LOGGED_IN;
    appStore.info = { version: '0.5.2', disclaimer: '' };
    await waitFor(() =>
      expect(rows()).toEqual([
        ['Status', 'notLoggedIn'],
        ['Port', '50123'],
        ['Version', 'v0.5.2'],
      ]),
    );
  });
});

describe('manual lockfile path', () => {
  test.each([
    { typed: '  C:\\Riot Games\\League of Legends\\lockfile \n', sent: 'C:\\Riot Games\\League of Legends\\lockfile' },
    { typed: '', sent: null },
    { typed: ' \t ', sent: null },
  ])('Apply with $typed sends $sent', async ({ typed, sent }) => {
    start();
    const input = screen.getByPlaceholderText(LOCKFILE_PLACEHOLDER);
    await fireEvent.input(input, { target: { value: typed } });
    await fireEvent.click(screen.getByRole('button', { name: 'Übernehmen' }));
    await waitFor(() => expect(bridge.callsOf('set_lockfile_path')).toEqual([{ cmd: 'set_lockfile_path', args: { path: sent } }]));
    await screen.findByRole('button', { name: 'Gespeichert' });
  });

  test('the input starts empty with the Windows path as placeholder', () => {
    start({ lang: 'en' });
    const input = screen.getByRole('textbox', { name: 'Set lockfile path manually' }) as HTMLInputElement;
    expect(input.value).toBe('');
    expect(input.placeholder).toBe('C:\\Riot Games\\League of Legends\\lockfile');
  });

  test('each click marks its own save; the label returns 2 s after the first, the button never disabled', async () => {
    start({ lang: 'en' });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const button = screen.getByRole('button', { name: 'Apply' });
    await fireEvent.click(button);
    await vi.advanceTimersByTimeAsync(0);
    expect(button).toHaveTextContent('Saved');
    await vi.advanceTimersByTimeAsync(SAVED_MARK_MS / 2);
    expect(button).toBeEnabled();
    await fireEvent.click(button);
    await vi.advanceTimersByTimeAsync(SAVED_MARK_MS / 2 - 1);
    expect(button).toHaveTextContent('Saved');
    await vi.advanceTimersByTimeAsync(1);
    expect(button).toHaveTextContent('Apply');
    expect(bridge.callsOf('set_lockfile_path')).toHaveLength(2);
  });

  test('a refused bridge call is not marked as saved', async () => {
    start();
    bridge.on('set_lockfile_path', () => {
      throw 'command bridge unavailable';
    });
    await fireEvent.click(screen.getByRole('button', { name: 'Übernehmen' }));
    await waitFor(() => expect(bridge.callsOf('set_lockfile_path')).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.getByRole('button', { name: 'Übernehmen' })).toBeInTheDocument();
  });
});

function result(over: Partial<DumpResult> = {}): DumpResult {
  return {
    dir: '/home/p/.local/share/dev.corvelle.loltrovanta/dumps/2026-01-02_03-04-05',
    anonymized: true,
    okCount: 2,
    total: 3,
    gameVersion: '15.1.1',
    tlsSubject: 'CN=rclient',
    jwtFound: 0,
    inventory: [],
    entries: [],
    ...over,
  };
}

function entry(over: Partial<DumpEntryView> = {}): DumpEntryView {
  return {
    id: 'summoner',
    path: '/lol-summoner/v1/current-summoner',
    status: 200,
    ok: true,
    elapsedMs: 3,
    bytes: 512,
    shape: 'object(12)',
    error: null,
    ...over,
  };
}

const startButton = () => document.querySelector('button.start') as HTMLButtonElement;

describe('raw dump box', () => {
  test.each<{ status: ConnectionStatus; enabled: boolean }>([
    { status: { state: 'starting' }, enabled: false },
    { status: { state: 'notRunning', retryInMs: 1000 }, enabled: false },
    { status: { state: 'error', message: 'x', retryInMs: 1000 }, enabled: false },
    { status: NOT_LOGGED_IN, enabled: true },
    { status: CONNECTED, enabled: true },
  ])('Start dump in $status.state: enabled $enabled', ({ status, enabled }) => {
    start({ status });
    expect(startButton()).toHaveTextContent('Dump starten');
    expect(startButton().disabled).toBe(!enabled);
  });

  test.each<{ lang: Language; anonymize: string; quick: string; warning: string }>([
    {
      lang: 'de',
      anonymize: 'anonymisieren (PUUID, IDs, Riot-ID)',
      quick: 'schnell (große Kataloge überspringen)',
      warning: 'Roh-Dump enthält deine Account-IDs. Nur lokal ansehen, nicht teilen. JWTs werden immer entfernt.',
    },
    {
      lang: 'en',
      anonymize: 'anonymize (PUUID, IDs, Riot ID)',
      quick: 'quick (skip large catalogs)',
      warning: 'A raw dump contains your account IDs. Only look at it locally, do not share it. JWTs are always removed.',
    },
  ])('the warning follows the anonymize box at once ($lang)', async ({ lang, anonymize, quick, warning }) => {
    start({ lang });
    const anon = screen.getByRole('checkbox', { name: anonymize });
    expect(anon).toBeChecked();
    expect(screen.getByRole('checkbox', { name: quick })).not.toBeChecked();
    expect(screen.queryByText(warning)).toBeNull();
    await fireEvent.click(anon);
    expect(screen.getByText(warning)).toHaveClass('warning');
    await fireEvent.click(anon);
    expect(screen.queryByText(warning)).toBeNull();
  });

  test('a run shows its progress, sends the boxes as they were at the start and shows its result', async () => {
    start({ status: NOT_LOGGED_IN });
    await waitFor(() => expect([...bridge.subscriptions.values()].map((s) => s.event)).toEqual(['dump-progress']));
    await fireEvent.click(screen.getByRole('checkbox', { name: /^schnell/ }));
    await fireEvent.click(startButton());
    expect(dumps[0]!.args).toEqual({ anonymize: true, quick: true });
    expect(startButton()).toBeDisabled();
    expect(startButton().textContent!.trim()).toBe('Läuft…');

    await fireEvent.click(screen.getByRole('checkbox', { name: /^anonymisieren/ }));
    bridge.deliver('dump-progress', { done: 12, total: 40 });
    await waitFor(() => expect(startButton()).toHaveTextContent('Läuft… 12/40'));

    dumps[0]!.done.resolve(result({ okCount: 39, total: 40 }));
    await waitFor(() => expect(startButton()).toHaveTextContent('Dump starten'));
    expect(startButton()).toBeEnabled();
    expect(document.querySelector('.summary')).toHaveTextContent(/^39\/40 Endpoints OK/);
    expect(dumps).toHaveLength(1);
  });

  test('progress of a dump not started here is taken but not shown; a new run starts without it', async () => {
    start({ lang: 'en' });
    await waitFor(() => expect(bridge.subscriptions.size).toBe(1));
    bridge.deliver('dump-progress', { done: 5, total: 61 });
    await new Promise((r) => setTimeout(r, 0));
    expect(startButton()).toHaveTextContent('Start dump');
    await fireEvent.click(startButton());
    expect(startButton().textContent!.trim()).toBe('Running…');
  });

  test('a second run keeps the first result until it answers; a failure keeps it and shows its text', async () => {
    start();
    await fireEvent.click(startButton());
    dumps[0]!.done.resolve(result({ okCount: 1, total: 1 }));
    await waitFor(() => expect(document.querySelector('.summary')).toHaveTextContent(/^1\/1 /));

    await fireEvent.click(startButton());
    expect(document.querySelector('.summary')).toHaveTextContent(/^1\/1 /);
    dumps[1]!.done.reject('Keine Verbindung zum League Client\nBitte starte den Client');
    const error = await waitFor(() => {
      const el = document.querySelector('p.error');
      expect(el).not.toBeNull();
      return el!;
    });
    expect(error.textContent).toBe('Keine Verbindung zum League Client\nBitte starte den Client');
    expect(document.querySelector('.summary')).toHaveTextContent(/^1\/1 /);
    expect(startButton()).toBeEnabled();

    // The next start clears the error line.
    await fireEvent.click(startButton());
    expect(document.querySelector('p.error')).toBeNull();
  });

  test('leaving the view drops the progress subscription', async () => {
    const view = start();
    await waitFor(() => expect(bridge.subscriptions.size).toBe(1));
    view.unmount();
    await waitFor(() => expect(bridge.subscriptions.size).toBe(0));
    expect(bridge.callsOf('plugin:event|unlisten')[0]!.args.event).toBe('dump-progress');
  });
});

describe('result panel', () => {
  async function showResult(r: DumpResult, lang: Language = 'de') {
    start({ lang });
    await fireEvent.click(startButton());
    dumps[0]!.done.resolve(r);
    await waitFor(() => expect(document.querySelector('.dump-result')).not.toBeNull());
    return document.querySelector('.dump-result') as HTMLElement;
  }

  test.each<{ what: string; result: DumpResult; de: string; en: string }>([
    {
      what: 'everything',
      result: result({ jwtFound: 2 }),
      de: '2/3 Endpoints OK · Patch 15.1.1 · TLS CN=rclient · anonymisiert · 2 JWT gefunden (geschwärzt, Header im Manifest)',
      en: '2/3 endpoints OK · Patch 15.1.1 · TLS CN=rclient · anonymized · 2 JWT found (redacted, header in the manifest)',
    },
    {
      what: 'raw, without version, subject or tokens',
      result: result({ anonymized: false, gameVersion: null, tlsSubject: '', jwtFound: 0 }),
      de: '2/3 Endpoints OK · ROH',
      en: '2/3 endpoints OK · RAW',
    },
  ])('summary: $what', async ({ result: r, de, en }) => {
    let panel = await showResult(r, 'de');
    expect(panel.querySelector('.summary')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(de);
    expect(panel.querySelector('.summary strong')).toHaveTextContent('2/3');
    expect(panel.querySelector('.dir')).toHaveTextContent(`Gespeichert in ${r.dir}`);
    cleanup();
    panel = await showResult(r, 'en');
    expect(panel.querySelector('.summary')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(en);
    expect(panel.querySelector('.dir code')).toHaveTextContent(r.dir);
  });

  test('the inventory table leaves out TFT, in the given order; without rows it says so', async () => {
    const panel = await showResult(
      result({
        inventory: [
          { category: 'CHAMPION_SKIN', game: 'LOL', owned: 1200, temporary: 3 },
          { category: 'TFT_COMPANION', game: 'TFT', owned: 40, temporary: 0 },
          { category: 'EMOTE', game: 'LOL', owned: 77, temporary: 0 },
        ],
      }),
      'en',
    );
    const table = panel.querySelector('.inventory table') as HTMLElement;
    const cells = Array.from(table.querySelectorAll('tr')).map((tr) => Array.from(tr.children).map((c) => c.textContent));
    expect(cells).toEqual([
      ['Category', 'Game', 'OWNED', 'temporary'],
      ['CHAMPION_SKIN', 'LOL', '1200', '3'],
      ['EMOTE', 'LOL', '77', '0'],
    ]);
    cleanup();
    const empty = await showResult(result({ inventory: [{ category: 'TFT_MAP_SKIN', game: 'TFT', owned: 2, temporary: 0 }] }));
    const row = empty.querySelector('.inventory tbody td') as HTMLTableCellElement;
    expect(row).toHaveTextContent('Keine Inventory-Daten');
    expect(row.colSpan).toBe(4);
  });

  test('the endpoints table: status or "–", sizes, error before shape, errors only', async () => {
    const panel = await showResult(
      result({
        entries: [
          entry({ id: 'summoner', bytes: 1023 }),
          entry({
            id: 'catalog',
            path: '/lol-catalog/v1/items',
            status: 404,
            ok: false,
            bytes: 10240,
            shape: 'object(1)',
            error: 'HTTP 404',
          }),
          entry({ id: 'skins', bytes: 1024, shape: null }),
          entry({ id: 'store', path: '/lol-store/v1/offers', status: null, ok: false, bytes: 0, shape: null, error: 'Zeitüberschreitung' }),
        ],
      }),
      'en',
    );
    const table = () => panel.querySelector('.endpoints table') as HTMLElement;
    const cells = () => Array.from(table().querySelectorAll('tr')).map((tr) => Array.from(tr.children).map((c) => c.textContent));
    expect(cells()).toEqual([
      ['ID', 'HTTP', 'Size', 'Content'],
      ['summoner', '200', '1023 B', 'object(12)'],
      ['catalog', '404', '10 KB', 'HTTP 404'],
      ['skins', '200', '1.0 KB', ''],
      ['store', '–', '0 B', 'Zeitüberschreitung'],
    ]);
    const body = Array.from(table().querySelectorAll('tbody tr'));
    expect(body.map((tr) => tr.classList.contains('failed'))).toEqual([false, true, false, true]);
    expect(body[1]!.firstElementChild).toHaveAttribute('title', '/lol-catalog/v1/items');

    await fireEvent.click(within(panel).getByRole('checkbox', { name: 'errors only' }));
    expect(cells().map((r) => r[0])).toEqual(['ID', 'catalog', 'store']);
  });

  test('errors only without failed entries leaves the header alone', async () => {
    const panel = await showResult(result({ entries: [entry(), entry({ id: 'b' })] }));
    await fireEvent.click(within(panel).getByRole('checkbox', { name: 'nur Fehler' }));
    const table = panel.querySelector('.endpoints table') as HTMLElement;
    expect(table.querySelectorAll('thead tr')).toHaveLength(1);
    expect(table.querySelectorAll('tbody tr')).toHaveLength(0);
  });
});
