// What the collection views list: search, filters, sorts and count lines, as pure functions of
// the collection and the view's filters. The views map the results to tiles.

import type { Collection, Cosmetic, OwnedIcon, OwnedSkin } from './bindings';
import { formatNumber } from '../text/format';
import { isLolCategory, matchesAvailability, RARITIES, rarityRank, rpPrice, type AvailabilityFilter, type Rarity } from '../text/items';
import { cosmeticTile, iconTile, skinTile, type Tile } from '../text/tiles';
import { translate } from '../text/translate';

export type SkinSort = 'date' | 'priceDesc' | 'priceAsc' | 'rarity' | 'name';
export type ChromaSort = 'date' | 'name';

/** The search text as it is matched: trimmed, lower-cased without regard to locale. */
export function searchQuery(text: string): string {
  return text.trim().toLowerCase();
}

/** Whether a name holds the query as one piece; an empty query lets everything pass. Accents count. */
export function matchesSearch(name: string, query: string): boolean {
  return query === '' || name.toLowerCase().includes(query);
}

/** "owned of total owned". */
export function ownedOf(owned: number, total: number): string {
  return translate('common.ownedOf', { owned: formatNumber(owned), total: formatNumber(total) });
}

/** `ownedOf`, and " · n results" when the list is not the whole set. */
export function countLine(owned: number, total: number, listed: number, all: number): string {
  const head = ownedOf(owned, total);
  return listed === all ? head : `${head} · ${translate('common.hits', { n: formatNumber(listed) })}`;
}

/** Owned and total, both without the entries the game data does not know. */
function counts(entries: OwnedSkin[]): { owned: number; total: number } {
  let owned = 0;
  let total = 0;
  for (const e of entries) {
    if (e.extra) continue;
    total++;
    if (e.owned) owned++;
  }
  return { owned, total };
}

function byName(lang: string): (a: { name: string }, b: { name: string }) => number {
  const collator = new Intl.Collator(lang);
  return (a, b) => collator.compare(a.name, b.name);
}

// ---- skins ----

export interface SkinFilters {
  rarity: string | null;
  legacyOnly: boolean;
  availability: AvailabilityFilter;
  champion: number | null;
  search: string;
  sort: SkinSort;
}

export const DEFAULT_SKIN_FILTERS: SkinFilters = {
  rarity: null,
  legacyOnly: false,
  availability: 'any',
  champion: null,
  search: '',
  sort: 'date',
};

/** Whether any filter the reset chip clears is set; the sort is not one of them. */
export function skinFilterSet(f: SkinFilters): boolean {
  return f.rarity !== null || f.legacyOnly || f.availability !== 'any' || f.champion !== null || f.search.trim() !== '';
}

export interface SkinsModel {
  /** The skins without chromas, before the ownership filter. */
  skins: OwnedSkin[];
  owned: number;
  total: number;
  /** The skins that pass the ownership filter. */
  shown: OwnedSkin[];
  /** Rarities of the shown skins, in table order. */
  rarityChips: Rarity[];
  championIds: Set<number>;
}

export function skinsModel(collection: Collection | null, shows: (owned: boolean) => boolean): SkinsModel {
  const skins = collection ? collection.skins.filter((s) => !s.isChroma) : [];
  const shown = skins.filter((s) => shows(s.owned));
  const rarities = new Set(shown.map((s) => s.rarity));
  return {
    skins,
    ...counts(skins),
    shown,
    rarityChips: RARITIES.filter((r) => rarities.has(r.key)),
    championIds: new Set(shown.map((s) => s.championId)),
  };
}

/** The shown skins that pass every filter, sorted (stably) as chosen. */
export function skinList(shown: OwnedSkin[], f: SkinFilters, lang: string): OwnedSkin[] {
  const query = searchQuery(f.search);
  const list = shown.filter(
    (s) =>
      (f.rarity === null || s.rarity === f.rarity) &&
      (!f.legacyOnly || s.isLegacy) &&
      (f.champion === null || s.championId === f.champion) &&
      matchesAvailability(s, f.availability) &&
      matchesSearch(s.name, query),
  );
  const name = byName(lang);
  switch (f.sort) {
    case 'name':
      return list.sort(name);
    case 'rarity':
      return list.sort((a, b) => rarityRank(a.rarity) - rarityRank(b.rarity) || name(a, b));
    case 'priceDesc':
      return list.sort((a, b) => rpPrice(b) - rpPrice(a) || name(a, b));
    case 'priceAsc': {
      // No RP price sorts after every price.
      const key = (s: OwnedSkin) => rpPrice(s) || Infinity;
      return list.sort((a, b) => {
        const ka = key(a);
        const kb = key(b);
        return ka === kb ? name(a, b) : ka < kb ? -1 : 1;
      });
    }
    default:
      return list;
  }
}

// ---- chromas ----

export interface ChromaFilters {
  search: string;
  champion: number | null;
  forOwned: boolean;
  sort: ChromaSort;
}

export const DEFAULT_CHROMA_FILTERS: ChromaFilters = { search: '', champion: null, forOwned: false, sort: 'date' };

export interface ChromasModel {
  chromas: OwnedSkin[];
  owned: number;
  total: number;
  shown: OwnedSkin[];
  championIds: Set<number>;
  /** Ids of the skins (not chromas) the player owns, entries unknown to the game data included. */
  mySkins: Set<number>;
}

export function chromasModel(collection: Collection | null, shows: (owned: boolean) => boolean): ChromasModel {
  const all = collection?.skins ?? [];
  const chromas = all.filter((s) => s.isChroma);
  const shown = chromas.filter((s) => shows(s.owned));
  return {
    chromas,
    ...counts(chromas),
    shown,
    championIds: new Set(shown.map((s) => s.championId)),
    mySkins: new Set(all.filter((s) => s.owned && !s.isChroma).map((s) => s.skinId)),
  };
}

export function chromaList(model: ChromasModel, f: ChromaFilters, lang: string): OwnedSkin[] {
  const query = searchQuery(f.search);
  const list = model.shown.filter(
    (c) =>
      (f.champion === null || c.championId === f.champion) &&
      (!f.forOwned || (c.parentSkinId !== null && model.mySkins.has(c.parentSkinId))) &&
      matchesSearch(c.name, query),
  );
  return f.sort === 'name' ? list.sort(byName(lang)) : list;
}

// ---- icons and cosmetics ----

export function iconList(icons: OwnedIcon[], search: string, shows: (owned: boolean) => boolean): OwnedIcon[] {
  const query = searchQuery(search);
  return icons.filter((i) => shows(i.owned) && matchesSearch(i.title, query));
}

export function cosmeticList(cosmetics: Cosmetic[], search: string, shows: (owned: boolean) => boolean): Cosmetic[] {
  const query = searchQuery(search);
  return cosmetics.filter((c) => shows(c.owned) && matchesSearch(c.name, query));
}

// ---- overview ----

/** The categories counted on the overview, in display order. */
export const OVERVIEW_COUNTERS = [
  'CHAMPION_SKIN',
  'CHAMPION_SKIN_CHROMA',
  'CHAMPION',
  'SUMMONER_ICON',
  'EMOTE',
  'WARD_SKIN',
  'NEXUS_FINISHER',
  'REGALIA_BANNER',
  'STATSTONE',
  'SKIN_AUGMENT',
  'EVENT_PASS',
  'SKIN_BORDER',
] as const;

/** How many items of a category the player owns, from the collection's summary. */
export function ownedCount(collection: Collection | null, category: string): number {
  return collection?.summary.find((r) => r.category === category)?.owned ?? 0;
}

export const RECENT_COUNT = 8;

/**
 * The most recently acquired owned items with a date: skins and chromas, icons, and cosmetics of
 * League of Legends; latest first, ties keeping skins before icons before cosmetics.
 */
export function recentTiles(collection: Collection | null): Tile[] {
  if (!collection) return [];
  type Entry = { date: string; tile: () => Tile };
  const entries: Entry[] = [];
  for (const s of collection.skins) if (s.owned && s.purchaseDate) entries.push({ date: s.purchaseDate, tile: () => skinTile(s) });
  for (const i of collection.icons) if (i.owned && i.purchaseDate) entries.push({ date: i.purchaseDate, tile: () => iconTile(i) });
  for (const c of collection.cosmetics) {
    if (c.owned && c.purchaseDate && isLolCategory(c.category)) entries.push({ date: c.purchaseDate, tile: () => cosmeticTile(c) });
  }
  const collator = new Intl.Collator();
  return entries
    .sort((a, b) => collator.compare(b.date, a.date))
    .slice(0, RECENT_COUNT)
    .map((e) => e.tile());
}
