import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { AppStore, DEFAULT_RATE, loadOwnership, loadRate } from './app.svelte';
import { applyLocalizedNames } from './names';
import type { ConnectionStatus, LocalizedNames } from './bindings';
import { deferred, FakeBridge, installBridge, removeBridge } from '../test/fake-bridge';
import { CONNECTED, collection, cosmetic, skin } from '../test/fixtures';

beforeEach(() => localStorage.clear());
afterEach(removeBridge);

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('setStatus and sync', () => {
  const LEVEL_UP: ConnectionStatus = { ...CONNECTED, summoner: { ...CONNECTED.summoner, summonerLevel: 322 } };
  const ERROR: ConnectionStatus = { state: 'error', message: 'x', retryInMs: 1000 };

  test.each([
    { what: 'starting → connected', steps: [CONNECTED], syncs: 1 },
    { what: 'connected → connected with a new level', steps: [CONNECTED, LEVEL_UP], syncs: 1 },
    { what: 'connected → error → connected', steps: [CONNECTED, ERROR, CONNECTED], syncs: 2 },
    { what: 'never connected', steps: [ERROR, { state: 'notRunning', retryInMs: 1000 }] as ConnectionStatus[], syncs: 0 },
  ])('$what loads the collection $syncs time(s)', async ({ steps, syncs }) => {
    const b = installBridge(new FakeBridge({ get_collection: () => collection() }));
    const store = new AppStore();
    for (const s of steps) {
      store.setStatus(s);
      await flush();
    }
    expect(b.callsOf('get_collection')).toHaveLength(syncs);
  });

  test('Sync while a sync runs does nothing; a failure keeps the old collection and records the text', async () => {
    const first = collection({ gameVersion: 'first' });
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    const b = installBridge(new FakeBridge({ get_collection: () => answers[n++]!.promise }));
    const store = new AppStore();

    store.setStatus(CONNECTED);
    void store.sync();
    expect(b.callsOf('get_collection')).toHaveLength(1);
    answers[0]!.resolve(first);
    await flush();
    expect(store.raw).toBe(first);
    const syncedAt = store.lastSync;
    expect(syncedAt).not.toBeNull();

    const second = store.sync();
    expect(store.loading).toBe(true);
    answers[1]!.reject('Kein League Client verbunden');
    await second;
    expect(store.loading).toBe(false);
    expect(store.error).toBe('Kein League Client verbunden');
    expect(store.raw).toBe(first);
    expect(store.lastSync).toBe(syncedAt);
  });

  test('init subscribes, reads info and status, and its clean-up ends the subscription and clock', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    try {
      const b = installBridge(
        new FakeBridge({
          app_info: () => ({ version: '0.5.2', disclaimer: 'd' }),
          get_status: () => ({ state: 'notRunning', retryInMs: 1000 }),
        }),
      );
      const store = new AppStore();
      const stop = await store.init();
      expect(store.info).toEqual({ version: '0.5.2', disclaimer: 'd' });
      expect(store.status).toEqual({ state: 'notRunning', retryInMs: 1000 });

      const before = store.now;
      vi.advanceTimersByTime(30_000);
      expect(store.now - before).toBe(30_000);

      stop();
      await flush();
      expect(b.subscriptions.size).toBe(0);
      vi.advanceTimersByTime(60_000);
      expect(store.now - before).toBe(30_000);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('status changes racing with start-up and syncs', () => {
  const LOGGED_OUT: ConnectionStatus = { state: 'notLoggedIn', port: 1, retryInMs: 1000 };

  test('a get_status answer that arrives after a "status-changed" event is dropped', async () => {
    const status = deferred<ConnectionStatus>();
    const b = installBridge(
      new FakeBridge({
        app_info: () => ({ version: '0.5.2', disclaimer: '' }),
        get_status: () => status.promise,
        get_collection: () => collection(),
      }),
    );
    const store = new AppStore();
    const started = store.init();
    await vi.waitFor(() => expect(b.callsOf('get_status')).toHaveLength(1));
    b.deliver('status-changed', CONNECTED);
    status.resolve({ state: 'notRunning', retryInMs: 1000 });
    (await started)();
    expect(store.status).toEqual(CONNECTED);
  });

  test.each([
    { what: 'a re-login while loading syncs once more afterwards', during: [LOGGED_OUT, CONNECTED, LOGGED_OUT, CONNECTED], syncs: 2 },
    { what: 'a logout while loading does not', during: [LOGGED_OUT, CONNECTED, LOGGED_OUT], syncs: 1 },
    {
      what: 'a new level while loading does not',
      during: [{ ...CONNECTED, summoner: { ...CONNECTED.summoner, summonerLevel: 9 } }],
      syncs: 1,
    },
  ])('$what', async ({ during, syncs }) => {
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    const b = installBridge(new FakeBridge({ get_collection: () => answers[n++]!.promise }));
    const store = new AppStore();
    store.setStatus(CONNECTED);
    for (const s of during) store.setStatus(s as ConnectionStatus);
    // Sync pressed while loading changes nothing.
    await store.sync();
    expect(b.callsOf('get_collection')).toHaveLength(1);

    const old = collection({ gameVersion: 'previous account' });
    const fresh = collection({ gameVersion: 'new account' });
    answers[0]!.resolve(old);
    await flush();
    expect(b.callsOf('get_collection')).toHaveLength(syncs);
    if (syncs === 2) {
      expect(store.loading).toBe(true);
      answers[1]!.resolve(fresh);
      await flush();
      expect(store.raw).toBe(fresh);
    } else {
      expect(store.raw).toBe(old);
    }
    expect(store.loading).toBe(false);
  });
});

describe('loadNames', () => {
  const names = (locale: string): LocalizedNames => ({ locale, skins: {}, icons: {}, champions: {}, cosmetics: {} });

  test('the client already speaks the UI language: no request, and the overlay is cleared', async () => {
    const b = installBridge(new FakeBridge({ localized_names: () => names('x') }));
    const store = new AppStore();
    store.names = names('old');
    store.namesFor = 'en';
    await store.loadNames('de', 'de_DE');
    expect(b.callsOf('localized_names')).toHaveLength(0);
    expect(store.names).toBeNull();
    expect(store.namesFor).toBeNull();
  });

  test('another client language asks once per language', async () => {
    const b = installBridge(new FakeBridge({ localized_names: (a) => names(String(a.lang)) }));
    const store = new AppStore();
    await store.loadNames('de', 'fr_FR');
    await store.loadNames('de', 'fr_FR');
    expect(b.callsOf('localized_names').map((c) => c.args)).toEqual([{ lang: 'de' }]);
    expect(store.names?.locale).toBe('de');
  });

  test('switching de → en → de while the first answer is on its way applies only the wanted language', async () => {
    const pending = new Map<string, ReturnType<typeof deferred<LocalizedNames>>[]>();
    installBridge(
      new FakeBridge({
        localized_names: (a) => {
          const d = deferred<LocalizedNames>();
          const lang = String(a.lang);
          pending.set(lang, [...(pending.get(lang) ?? []), d]);
          return d.promise;
        },
      }),
    );
    const store = new AppStore();
    const firstDe = store.loadNames('de', 'fr_FR');
    const en = store.loadNames('en', 'fr_FR');
    const secondDe = store.loadNames('de', 'fr_FR');

    pending.get('en')![0]!.resolve(names('en'));
    await en;
    expect(store.names).toBeNull();

    pending.get('de')![0]!.resolve(names('de-first'));
    await firstDe;
    pending.get('de')![1]!.resolve(names('de-second'));
    await secondDe;
    expect(store.names?.locale).toBe('de-second');
  });

  test('a failed request is asked again by the next call and leaves the overlay in place', async () => {
    let fail = true;
    const b = installBridge(
      new FakeBridge({
        localized_names: () => {
          if (fail) throw 'offline';
          return names('en');
        },
      }),
    );
    const store = new AppStore();
    store.names = names('kept');
    await store.loadNames('en', 'de_DE');
    expect(store.names?.locale).toBe('kept');
    fail = false;
    await store.loadNames('en', 'de_DE');
    expect(b.callsOf('localized_names')).toHaveLength(2);
    expect(store.names?.locale).toBe('en');
  });
});

describe('preferences', () => {
  test.each([
    { stored: null, rate: DEFAULT_RATE },
    { stored: '{"rp":2800,"eur":21.99}', rate: { rp: 2800, eur: 21.99 } },
    { stored: '{"rp":"650","eur":"4.99"}', rate: { rp: 650, eur: 4.99 } },
    { stored: 'not json', rate: DEFAULT_RATE },
    { stored: '{"rp":0,"eur":4.99}', rate: DEFAULT_RATE },
    { stored: '{"rp":650,"eur":-1}', rate: DEFAULT_RATE },
    { stored: '{"rp":650}', rate: DEFAULT_RATE },
    { stored: '[650,4.99]', rate: DEFAULT_RATE },
  ])('rpRate $stored reads as $rate.rp RP = $rate.eur EUR', ({ stored, rate }) => {
    if (stored !== null) localStorage.setItem('rpRate', stored);
    expect(loadRate()).toEqual(rate);
  });

  test.each([
    { ownership: null, showUnowned: null, want: 'owned' },
    { ownership: 'missing', showUnowned: '1', want: 'missing' },
    { ownership: 'bogus', showUnowned: '1', want: 'all' },
    { ownership: null, showUnowned: 'true', want: 'owned' },
  ])('ownership $ownership with showUnowned $showUnowned gives $want', ({ ownership, showUnowned, want }) => {
    if (ownership !== null) localStorage.setItem('ownership', ownership);
    if (showUnowned !== null) localStorage.setItem('showUnowned', showUnowned);
    expect(loadOwnership()).toBe(want);
  });

  test('setRate ignores a rate that is not positive and stores a valid one with rp first', () => {
    const store = new AppStore();
    store.setRate({ rp: 1380, eur: 0 });
    expect(store.rate).toEqual(DEFAULT_RATE);
    expect(localStorage.getItem('rpRate')).toBeNull();
    store.setRate({ eur: 21.99, rp: 2800 });
    expect(localStorage.getItem('rpRate')).toBe('{"rp":2800,"eur":21.99}');
    expect(store.eurPerRp).toBeCloseTo(21.99 / 2800);
  });

  test('without usable storage the page runs on defaults and keeps changes in memory', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const store = new AppStore();
    expect(store.ownership).toBe('owned');
    expect(store.rate).toEqual(DEFAULT_RATE);
    store.setOwnership('missing');
    expect(store.ownership).toBe('missing');
    expect(store.shows(false)).toBe(true);
    expect(store.shows(true)).toBe(false);
  });
});

describe('applyLocalizedNames', () => {
  test('replaces names only where the maps hold the key; a skin augment takes its skin name first', () => {
    const c = collection({
      skins: [skin({ skinId: 1, name: 'eins' }), skin({ skinId: 2, name: 'zwei' })],
      icons: [{ iconId: 7, title: 'Symbol', purchaseDate: null, owned: true, price: null }],
      champions: [{ championId: 103, name: 'Ahri', owned: true }],
      cosmetics: [
        cosmetic({ category: 'SKIN_AUGMENT', itemId: 9, name: 'aug', skinId: 1 }),
        cosmetic({ category: 'SKIN_AUGMENT', itemId: 10, name: 'aug2', skinId: 3 }),
        cosmetic({ category: 'EMOTE', itemId: 1501, name: 'Daumen' }),
      ],
    });
    const out = applyLocalizedNames(c, {
      locale: 'en_GB',
      skins: { '1': 'one' },
      icons: { '7': 'Icon' },
      champions: {},
      cosmetics: { 'SKIN_AUGMENT:10': 'augment ten', 'EMOTE:1501': 'Thumbs' },
    })!;
    expect(out.skins.map((s) => s.name)).toEqual(['one', 'zwei']);
    expect(out.icons[0]!.title).toBe('Icon');
    expect(out.champions[0]!.name).toBe('Ahri');
    expect(out.cosmetics.map((x) => x.name)).toEqual(['one', 'augment ten', 'Thumbs']);
    expect(out.value).toBe(c.value);
    expect(c.skins[0]!.name).toBe('eins');
  });

  test.each([
    { c: null, n: { locale: '', skins: {}, icons: {}, champions: {}, cosmetics: {} } },
    { c: collection(), n: null },
  ])('returns the collection itself when either side is absent', ({ c, n }) => {
    expect(applyLocalizedNames(c, n)).toBe(c);
  });
});
