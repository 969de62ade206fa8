import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, test, vi, type MockInstance } from 'vitest';
import { languageStore } from '../lib/language.svelte';
import type { Language } from '../lib/bindings';
import type { DownloadEvent, UpdateMetadata } from '../lib/updater';
import { deferred, FakeBridge, installBridge, removeBridge, type Deferred } from '../test/fake-bridge';
import UpdateBanner, { UPDATE_CHECK_MS } from './UpdateBanner.svelte';

function offer(version: string, rid = 7): UpdateMetadata {
  return { rid, currentVersion: '0.5.2', version, date: '2026-12-01T10:00:00Z', body: 'Fixes', rawJson: {} };
}

const started = (contentLength?: number): DownloadEvent => ({
  event: 'Started',
  data: contentLength === undefined ? {} : { contentLength },
});
const chunk = (chunkLength: number): DownloadEvent => ({ event: 'Progress', data: { chunkLength } });
const FINISHED: DownloadEvent = { event: 'Finished' };

interface Setup {
  /** What each check answers, in turn; the last one repeats. A text rejects. */
  checks: (UpdateMetadata | null | { fail: string })[];
}

let bridge: FakeBridge;
let installs: { args: Record<string, unknown>; done: Deferred<unknown> }[];
let restarts: Deferred<unknown>[];

function start(lang: Language, { checks }: Setup) {
  languageStore.lang = lang;
  let n = 0;
  installs = [];
  restarts = [];
  bridge = installBridge(
    new FakeBridge({
      'plugin:updater|check': () => {
        const answer = checks[Math.min(n++, checks.length - 1)];
        if (answer && 'fail' in answer) throw answer.fail;
        return answer;
      },
      'plugin:updater|download_and_install': (args) => {
        const done = deferred();
        installs.push({ args, done });
        return done.promise;
      },
      'plugin:process|restart': () => {
        const done = deferred();
        restarts.push(done);
        return done.promise;
      },
    }),
  );
  return render(UpdateBanner);
}

const strip = () => screen.queryByRole('status');
const buttons = () => Array.from(strip()?.querySelectorAll('button') ?? []).map((b) => b.textContent);
/** Sends progress events down the channel of the running install. */
const send = (...events: DownloadEvent[]) => {
  const install = installs[installs.length - 1]!;
  for (const e of events) bridge.send(install.args.onEvent, e);
};
const flush = () => new Promise((r) => setTimeout(r, 0));

let setIntervalSpy: MockInstance<typeof setInterval>;

// The banner's repeating check, as it was scheduled: the timer's id and a way to make it fire.
function repeatingCheck(): { id: unknown; fire: () => void } {
  const index = setIntervalSpy.mock.calls.findIndex(([, ms]) => ms === UPDATE_CHECK_MS);
  expect(index).toBeGreaterThanOrEqual(0);
  return { id: setIntervalSpy.mock.results[index]!.value, fire: setIntervalSpy.mock.calls[index]![0] as () => void };
}

beforeEach(() => {
  setIntervalSpy = vi.spyOn(globalThis, 'setInterval');
});

afterEach(() => {
  cleanup();
  removeBridge();
  languageStore.lang = 'de';
});

const TEXTS = {
  de: {
    offer: 'Version 0.6.0 ist da. Du hast 0.5.2.',
    buttons: ['Jetzt aktualisieren', 'Später'],
    downloading: (p: number) => `Lade herunter… ${p} %`,
    installing: 'Installiere, die App startet gleich neu…',
    failed: (e: string) => `Update fehlgeschlagen: ${e}`,
  },
  en: {
    offer: 'Version 0.6.0 is available. You have 0.5.2.',
    buttons: ['Update now', 'Later'],
    downloading: (p: number) => `Downloading… ${p} %`,
    installing: 'Installing, the app will restart in a moment…',
    failed: (e: string) => `Update failed: ${e}`,
  },
} as const;
const LANGS: Language[] = ['de', 'en'];

describe('checks', () => {
  test.each(LANGS)('nothing at start shows nothing; a check six hours later shows the offer (%s)', async (lang) => {
    start(lang, { checks: [null, offer('0.6.0')] });
    await waitFor(() => expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1));
    await flush();
    expect(strip()).toBeNull();

    repeatingCheck().fire();
    await waitFor(() => expect(strip()).toHaveTextContent(TEXTS[lang].offer));
    expect(buttons()).toEqual(TEXTS[lang].buttons);
    // The check sends no options.
    expect(bridge.callsOf('plugin:updater|check')[1]!.args).toEqual({});
  });

  test.each([
    { what: 'finds nothing', later: null },
    { what: 'fails', later: { fail: 'could not reach the update server' } },
  ])('an offer stays when a later check $what', async ({ later }) => {
    start('de', { checks: [offer('0.6.0'), later] });
    await waitFor(() => expect(strip()).toHaveTextContent(TEXTS.de.offer));
    repeatingCheck().fire();
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    await flush();
    expect(strip()).toHaveTextContent(TEXTS.de.offer);
  });

  test('a failed first check shows nothing', async () => {
    start('de', { checks: [{ fail: 'no update endpoint is configured' }] });
    await waitFor(() => expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1));
    await flush();
    expect(strip()).toBeNull();
  });

  test('a newer offer replaces the earlier one', async () => {
    start('en', { checks: [offer('0.6.0', 1), offer('0.7.0', 2)] });
    await waitFor(() => expect(strip()).toHaveTextContent('Version 0.6.0 is available.'));
    repeatingCheck().fire();
    await waitFor(() => expect(strip()).toHaveTextContent('Version 0.7.0 is available.'));
    await fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    expect(bridge.callsOf('plugin:updater|download_and_install')[0]!.args.rid).toBe(2);
  });

  test('Later hides the strip for good, even when a later check offers a newer version', async () => {
    start('de', { checks: [offer('0.6.0'), offer('0.7.0')] });
    await waitFor(() => expect(strip()).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Später' }));
    expect(strip()).toBeNull();
    repeatingCheck().fire();
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    await flush();
    expect(strip()).toBeNull();
  });

  test('the repeating check stops when the banner goes', async () => {
    const clear = vi.spyOn(globalThis, 'clearInterval');
    const view = start('de', { checks: [null] });
    await waitFor(() => expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1));
    const { id } = repeatingCheck();
    expect(clear).not.toHaveBeenCalledWith(id);
    view.unmount();
    expect(clear).toHaveBeenCalledWith(id);
  });
});

// What the strip says after these events of a running download.
const PROGRESS: { what: string; events: DownloadEvent[]; percent: number }[] = [
  { what: 'before the first event', events: [], percent: 0 },
  { what: 'a quarter of a known length', events: [started(1000), chunk(250)], percent: 25 },
  { what: 'chunks add up', events: [started(1000), chunk(250), chunk(500)], percent: 75 },
  { what: 'a half percent rounds up', events: [started(8), chunk(1)], percent: 13 },
  { what: 'no content length', events: [started(), chunk(500), chunk(500)], percent: 0 },
  { what: 'more than announced', events: [started(100), chunk(60), chunk(60)], percent: 100 },
];

describe('install', () => {
  test.each(LANGS.flatMap((lang) => PROGRESS.map((p) => ({ ...p, lang }))))(
    '$what shows $percent % ($lang)',
    async ({ lang, events, percent }) => {
      start(lang, { checks: [offer('0.6.0')] });
      await waitFor(() => expect(strip()).not.toBeNull());
      await fireEvent.click(screen.getByRole('button', { name: TEXTS[lang].buttons[0] }));
      send(...events);
      await waitFor(() => expect(strip()).toHaveTextContent(TEXTS[lang].downloading(percent)));
      // No second install and no Later while it runs.
      expect(buttons()).toEqual([]);
    },
  );

  test.each(LANGS)('Finished installs, then the program restarts (%s)', async (lang) => {
    start(lang, { checks: [offer('0.6.0')] });
    await waitFor(() => expect(strip()).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: TEXTS[lang].buttons[0] }));
    expect(installs[0]!.args).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 7 });
    send(started(10), chunk(10), FINISHED);
    await waitFor(() =>
      expect(strip()).toHaveTextContent(`Version 0.6.0 ${lang === 'de' ? 'ist da.' : 'is available.'} ${TEXTS[lang].installing}`),
    );
    expect(buttons()).toEqual([]);
    expect(bridge.callsOf('plugin:process|restart')).toHaveLength(0);

    installs[0]!.done.resolve(null);
    await waitFor(() => expect(bridge.callsOf('plugin:process|restart')).toHaveLength(1));
    expect(bridge.callsOf('plugin:process|restart')[0]!.args).toEqual({});
  });

  test.each([
    { what: 'download', fail: (i: number) => installs[i]!.done.reject('the update download failed: the server answered HTTP 404') },
    {
      what: 'restart',
      fail: (i: number) => {
        installs[i]!.done.resolve(null);
        return waitFor(() => expect(restarts).toHaveLength(i + 1)).then(() =>
          restarts[i]!.reject('restart failed: No such file or directory'),
        );
      },
    },
  ])('a failed $what shows its text and offers both buttons; a retry clears it', async ({ fail }) => {
    start('de', { checks: [offer('0.6.0')] });
    await waitFor(() => expect(strip()).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Jetzt aktualisieren' }));
    send(started(100), chunk(40));
    await fail(0);
    const failure = await waitFor(() => {
      const el = strip()!.querySelector('.failed');
      expect(el).not.toBeNull();
      return el!;
    });
    expect(failure.textContent).toMatch(
      /^Update fehlgeschlagen: (the update download failed: the server answered HTTP 404|restart failed: No such file or directory)$/,
    );
    expect(buttons()).toEqual(TEXTS.de.buttons);

    // The retry starts from the last progress until its first Progress event.
    await fireEvent.click(screen.getByRole('button', { name: 'Jetzt aktualisieren' }));
    expect(strip()!.querySelector('.failed')).toBeNull();
    expect(strip()).toHaveTextContent(TEXTS.de.downloading(40));
    send(started(1000));
    expect(strip()).toHaveTextContent(TEXTS.de.downloading(40));
    send(chunk(100));
    await waitFor(() => expect(strip()).toHaveTextContent(TEXTS.de.downloading(10)));
  });

  test('Later after a failure hides the strip', async () => {
    start('en', { checks: [offer('0.6.0')] });
    await waitFor(() => expect(strip()).not.toBeNull());
    await fireEvent.click(screen.getByRole('button', { name: 'Update now' }));
    installs[0]!.done.reject('signature check failed');
    await waitFor(() => expect(strip()).toHaveTextContent(TEXTS.en.failed('signature check failed')));
    await fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(strip()).toBeNull();
  });
});
