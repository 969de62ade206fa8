import type { Collection, ConnectionStatus, OwnedSkin } from './bindings';
import type { TextKey } from '../text/dictionaries';
import { rarityRank } from '../text/items';

/**
 * The view in the main area: a tab of the category navigation (`NAV_GROUPS`), or one of the two
 * views that the masthead's tool buttons open.
 */
export type ViewId = (typeof NAV_TABLE)[number]['tabs'][number]['id'] | 'account' | 'diagnostics';

export interface NavTab {
  id: ViewId;
  label: TextKey;
  cat?: string;
}

export interface NavGroup {
  id: string;
  label: TextKey;
  tabs: readonly NavTab[];
}

/** The category navigation; a tab with `cat` shows only while the collection has such cosmetics. */
const NAV_TABLE = [
  { id: 'overview', label: 'nav.overview', tabs: [{ id: 'overview', label: 'nav.overview' }] },
  {
    id: 'skins',
    label: 'nav.skins',
    tabs: [
      { id: 'skins', label: 'nav.skins' },
      { id: 'chromas', label: 'nav.chromas' },
      { id: 'augments', label: 'cat.SKIN_AUGMENT', cat: 'SKIN_AUGMENT' },
      { id: 'borders', label: 'cat.SKIN_BORDER', cat: 'SKIN_BORDER' },
    ],
  },
  {
    id: 'profile',
    label: 'nav.profile',
    tabs: [
      { id: 'icons', label: 'nav.icons' },
      { id: 'banners', label: 'cat.REGALIA_BANNER', cat: 'REGALIA_BANNER' },
      { id: 'titles', label: 'cat.ACHIEVEMENT_TITLE', cat: 'ACHIEVEMENT_TITLE' },
    ],
  },
  {
    id: 'ingame',
    label: 'nav.ingame',
    tabs: [
      { id: 'emotes', label: 'nav.emotes' },
      { id: 'wards', label: 'nav.wards' },
      { id: 'finishers', label: 'nav.finishers' },
    ],
  },
  {
    id: 'progress',
    label: 'nav.progress',
    tabs: [
      { id: 'eternals', label: 'cat.STATSTONE', cat: 'STATSTONE' },
      { id: 'passes', label: 'cat.EVENT_PASS', cat: 'EVENT_PASS' },
    ],
  },
  { id: 'stats', label: 'nav.stats', tabs: [{ id: 'stats', label: 'nav.stats' }] },
] as const;
export const NAV_GROUPS: readonly NavGroup[] = NAV_TABLE;

/** The groups and tabs to show for this collection, groups without tabs left out. */
export function visibleNav(collection: Collection | null): NavGroup[] {
  const present = new Set<string>(collection?.cosmetics.map((c) => c.category) ?? []);
  return NAV_GROUPS.map((g) => ({ ...g, tabs: g.tabs.filter((t) => !t.cat || present.has(t.cat)) })).filter((g) => g.tabs.length > 0);
}

/** The visible group that holds the current view, if any. */
export function activeGroup(groups: NavGroup[], view: ViewId): NavGroup | undefined {
  return groups.find((g) => g.tabs.some((t) => t.id === view));
}

/** Whether the main area gives way to the offline panel. */
export function showsOffline(view: ViewId, connected: boolean): boolean {
  return !connected && view !== 'diagnostics' && view !== 'account';
}

/** The rarest of the 20 most recent owned skins with splash art; the more recent wins a tie. */
export function heroSkin(collection: Collection | null): OwnedSkin | undefined {
  if (!collection) return undefined;
  const recent = collection.skins.filter((s) => s.owned && !s.isChroma && s.splashUrl).slice(0, 20);
  // Array.prototype.sort is stable, so equal ranks keep the collection's order.
  return recent.sort((a, b) => rarityRank(a.rarity) - rarityRank(b.rarity))[0];
}

export type StatusTone = 'ok' | 'warn' | 'idle' | 'err';

/** Tone, state text key and second line of the connection line, by state. */
export function statusLine(status: ConnectionStatus): {
  tone: StatusTone;
  textKey: TextKey;
  detail: { key: TextKey } | { text: string } | { sync: true };
} {
  switch (status.state) {
    case 'connected':
      return { tone: 'ok', textKey: 'status.connected', detail: { sync: true } };
    case 'notLoggedIn':
      return { tone: 'warn', textKey: 'status.notLoggedIn', detail: { key: 'head.autoConnect' } };
    case 'notRunning':
      return { tone: 'idle', textKey: 'status.notRunning', detail: { key: 'head.autoConnect' } };
    case 'error':
      return { tone: 'err', textKey: 'status.error', detail: { text: status.message } };
    default:
      return { tone: 'idle', textKey: 'status.searching', detail: { key: 'head.autoConnect' } };
  }
}
