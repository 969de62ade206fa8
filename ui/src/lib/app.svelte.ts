import { commands, events, type AppInfo, type Collection, type ConnectionStatus, type Language, type LocalizedNames } from './bindings';
import { applyLocalizedNames } from './names';
import { readStored, writeStored } from './storage';
import type { ViewId } from './views';
import type { Tile } from './tiles';

export type OwnershipFilter = 'owned' | 'missing' | 'all';

/** What `rp` RP cost in euros; both greater than 0. */
export interface RpRate {
  rp: number;
  eur: number;
}

export const DEFAULT_RATE: RpRate = { rp: 1380, eur: 10.99 };

/** How often `now` advances, which drives every relative time on the page. */
export const CLOCK_MS = 30_000;

export function loadRate(): RpRate {
  try {
    const parsed: unknown = JSON.parse(readStored('rpRate') ?? 'null');
    if (parsed && typeof parsed === 'object') {
      const { rp, eur } = parsed as Record<string, unknown>;
      const r = Number(rp);
      const e = Number(eur);
      if (r > 0 && e > 0) return { rp: r, eur: e };
    }
  } catch {
    // Not JSON: the default stands.
  }
  return DEFAULT_RATE;
}

export function loadOwnership(): OwnershipFilter {
  const stored = readStored('ownership');
  if (stored === 'owned' || stored === 'all' || stored === 'missing') return stored;
  return readStored('showUnowned') === '1' ? 'all' : 'owned';
}

export class AppStore {
  status = $state<ConnectionStatus>({ state: 'starting' });
  info = $state.raw<AppInfo | null>(null);
  raw = $state.raw<Collection | null>(null);
  names = $state.raw<LocalizedNames | null>(null);
  /** The collection with the names of the UI language laid over it; computed once per change. */
  collection = $derived(applyLocalizedNames(this.raw, this.names));
  loading = $state(false);
  /** Text of the last failed sync. */
  error = $state<string | null>(null);
  view = $state<ViewId>('overview');
  /** The item shown in the detail dialog. */
  detail = $state.raw<Tile | null>(null);
  /** Time of the last successful sync, in milliseconds since the epoch. */
  lastSync = $state<number | null>(null);
  now = $state(Date.now());
  ownership = $state<OwnershipFilter>(loadOwnership());
  rate = $state<RpRate>(loadRate());
  /** The language whose names request is running or whose answer is applied. */
  namesFor: Language | null = null;
  /** A connection came up while a sync was running: sync again once it ends. */
  private syncAgain = false;
  /** Counts "status-changed" deliveries, so a slower `get_status` answer cannot undo one. */
  private statusEvents = 0;

  get eurPerRp(): number {
    return this.rate.eur / this.rate.rp;
  }

  get connected(): boolean {
    return this.status.state === 'connected';
  }

  /**
   * Reads the app info and the status and follows "status-changed" for the page's life. The
   * subscription starts before the status is read, so a change in between is not lost; statuses
   * are applied in the order they arrive, and a `get_status` answer that arrives after an event
   * is older than that event and is dropped.
   */
  async init(): Promise<() => void> {
    let unlisten: (() => Promise<void>) | undefined;
    try {
      unlisten = await events.statusChanged.listen((e) => {
        this.statusEvents++;
        this.setStatus(e.payload);
      });
    } catch {
      // Without the bridge the page stays on "starting".
    }
    try {
      this.info = await commands.appInfo();
    } catch {
      // The footer stays empty.
    }
    try {
      const before = this.statusEvents;
      const status = await commands.getStatus();
      if (this.statusEvents === before) this.setStatus(status);
    } catch {
      // Keep the status we have.
    }
    const timer = setInterval(() => {
      this.now = Date.now();
    }, CLOCK_MS);
    return () => {
      clearInterval(timer);
      void unlisten?.();
    };
  }

  /**
   * Applies a new status. Every way into "connected" loads the collection; one that comes while a
   * sync runs (a new login during the load) is remembered and loaded when that sync ends.
   */
  setStatus(s: ConnectionStatus): void {
    const was = this.connected;
    this.status = s;
    if (was || !this.connected) return;
    if (this.loading) this.syncAgain = true;
    else void this.sync();
  }

  async sync(): Promise<void> {
    if (!this.connected || this.loading) return;
    this.loading = true;
    this.error = null;
    try {
      this.raw = await commands.getCollection();
      this.lastSync = Date.now();
    } catch (e) {
      this.error = String(e);
    } finally {
      this.loading = false;
    }
    if (this.syncAgain) {
      this.syncAgain = false;
      // sync() itself checks that the client is still connected.
      await this.sync();
    }
  }

  /** Lays the names of `lang` over the collection when the client speaks another language. */
  async loadNames(lang: Language, clientLocale: string | null): Promise<void> {
    const clientLang = clientLocale?.slice(0, 2).toLowerCase();
    if (!clientLang || clientLang === lang) {
      this.names = null;
      this.namesFor = null;
      return;
    }
    if (this.namesFor === lang) return;
    this.namesFor = lang;
    try {
      const names = await commands.localizedNames(lang);
      if (this.namesFor === lang) this.names = names;
    } catch {
      if (this.namesFor === lang) this.namesFor = null;
    }
  }

  setRate(r: RpRate): void {
    if (!(r.rp > 0 && r.eur > 0)) return;
    this.rate = r;
    writeStored('rpRate', JSON.stringify({ rp: r.rp, eur: r.eur }));
  }

  setOwnership(f: OwnershipFilter): void {
    this.ownership = f;
    writeStored('ownership', f);
  }

  /** Whether an item with this ownership passes the ownership switch. */
  shows(owned: boolean): boolean {
    return this.ownership === 'all' || (this.ownership === 'owned') === owned;
  }
}

export const appStore = new AppStore();
