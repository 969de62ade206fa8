// What the collection views list: search, filters, sorts and count lines, as pure functions of
// the collection and the view's filters. The views map the results to tiles.

import type { Collection, Cosmetic, OwnedIcon, OwnedSkin } from './bindings';
import { formatNumber } from '../text/format';
import { isLolCategory, RARITIES, rarityRank, type Rarity } from '../text/items';
import { cosmeticTile, iconTile, skinTile, type Tile } from './tiles';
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

// ---- keys of one list ----
// A search keystroke, a filter or a sort must not lower-case every name again nor compare names
// through the collator again: the keys of a list are made once per list (and per language for the
// name order) and kept as long as the list itself lives. Lists are never changed after they are
// handed out, so the list object is the key.

interface ListKeys {
  /** The search text of each entry, lower-cased. */
  lower: string[];
  /** Position of each entry in the list sorted by name (stable), per language. */
  nameRank: Map<string, Int32Array>;
}

const listKeys = new WeakMap<readonly object[], ListKeys>();

function keysOf<T extends object>(list: readonly T[], text: (entry: T) => string): ListKeys {
  let keys = listKeys.get(list);
  if (!keys) {
    keys = { lower: list.map((e) => text(e).toLowerCase()), nameRank: new Map() };
    listKeys.set(list, keys);
  }
  return keys;
}

/** Ranks by name in the language's collation; equal names keep their order in the list. */
function nameRanks(list: readonly { name: string }[], keys: ListKeys, lang: string): Int32Array {
  let rank = keys.nameRank.get(lang);
  if (!rank) {
    const collator = new Intl.Collator(lang);
    const order = list.map((_, i) => i).sort((a, b) => collator.compare(list[a]!.name, list[b]!.name) || a - b);
    rank = new Int32Array(list.length);
    order.forEach((entry, position) => (rank![entry] = position));
    keys.nameRank.set(lang, rank);
  }
  return rank;
}

/** The entries of `list` at `indexes`, in that order. */
const pick = <T>(list: readonly T[], indexes: number[]): T[] => indexes.map((i) => list[i]!);

/**
 * `make` remembered per entry: the same entry gives the same tile for as long as the returned
 * function lives. A view makes a new one whenever its tiles must read anew (another collection,
 * ownership filter or language), so a keystroke or a sort maps no entry twice, and the grid's
 * cards of entries that stay see the very tile they already show.
 */
export function tileMemo<T extends object>(make: (entry: T) => Tile): (entry: T) => Tile {
  const made = new WeakMap<T, Tile>();
  return (entry) => {
    let tile = made.get(entry);
    if (!tile) {
      tile = make(entry);
      made.set(entry, tile);
    }
    return tile;
  };
}

// ---- skins ----

/** What the availability filter of the skins view admits. */
export type AvailabilityFilter = 'any' | 'shop' | 'legacy' | 'special' | 'unpriced';

/** The RP price of a skin: its amount when it is not special and priced in RP, else 0. */
export function rpPrice(skin: OwnedSkin): number {
  return !skin.special && skin.price?.currency === 'RP' ? skin.price.amount : 0;
}

/** Which skins an availability filter admits; estimates pass only "any". */
export function matchesAvailability(skin: OwnedSkin, filter: string): boolean {
  switch (filter) {
    case 'shop':
      return !skin.special && skin.price?.source === 'SHOP';
    case 'legacy':
      return !skin.special && skin.price?.source === 'CATALOG';
    case 'special':
      return !!skin.special;
    case 'unpriced':
      return !skin.special && !skin.price;
    default:
      return true;
  }
}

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
  const keys = keysOf(shown, (s) => s.name);
  const hits: number[] = [];
  for (let i = 0; i < shown.length; i++) {
    const s = shown[i]!;
    if (
      (f.rarity === null || s.rarity === f.rarity) &&
      (!f.legacyOnly || s.isLegacy) &&
      (f.champion === null || s.championId === f.champion) &&
      matchesAvailability(s, f.availability) &&
      (query === '' || keys.lower[i]!.includes(query))
    )
      hits.push(i);
  }
  if (f.sort === 'date') return pick(shown, hits);
  // Every sort ends in the name order, and the name order ends in the list order: with the ranks
  // the comparison is between numbers only, and the result is what a stable sort by name gives.
  const name = nameRanks(shown, keys, lang);
  let key: (i: number) => number;
  switch (f.sort) {
    case 'rarity':
      key = (i) => rarityRank(shown[i]!.rarity);
      break;
    case 'priceDesc':
      key = (i) => -rpPrice(shown[i]!);
      break;
    case 'priceAsc':
      // No RP price sorts after every price.
      key = (i) => rpPrice(shown[i]!) || Infinity;
      break;
    default:
      key = () => 0;
  }
  const first = new Float64Array(shown.length);
  for (const i of hits) first[i] = key(i);
  hits.sort((a, b) => first[a]! - first[b]! || name[a]! - name[b]!);
  return pick(shown, hits);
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
  const shown = model.shown;
  const keys = keysOf(shown, (c) => c.name);
  const hits: number[] = [];
  for (let i = 0; i < shown.length; i++) {
    const c = shown[i]!;
    if (
      (f.champion === null || c.championId === f.champion) &&
      (!f.forOwned || (c.parentSkinId !== null && model.mySkins.has(c.parentSkinId))) &&
      (query === '' || keys.lower[i]!.includes(query))
    )
      hits.push(i);
  }
  if (f.sort === 'name') {
    const name = nameRanks(shown, keys, lang);
    hits.sort((a, b) => name[a]! - name[b]!);
  }
  return pick(shown, hits);
}

// ---- icons and cosmetics ----

export function iconList(icons: OwnedIcon[], search: string, shows: (owned: boolean) => boolean): OwnedIcon[] {
  const query = searchQuery(search);
  const keys = keysOf(icons, (i) => i.title);
  return icons.filter((icon, i) => shows(icon.owned) && (query === '' || keys.lower[i]!.includes(query)));
}

export function cosmeticList(cosmetics: Cosmetic[], search: string, shows: (owned: boolean) => boolean): Cosmetic[] {
  const query = searchQuery(search);
  const keys = keysOf(cosmetics, (c) => c.name);
  return cosmetics.filter((c, i) => shows(c.owned) && (query === '' || keys.lower[i]!.includes(query)));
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
  // Only the first few of a stable sort are wanted: they are kept while the entries pass, each
  // entry compared with the last kept one, instead of sorting every owned item of a large
  // collection through the collator. An entry goes after the kept ones of the same date, as a
  // stable sort puts it.
  const collator = new Intl.Collator();
  const best: Entry[] = [];
  const offer = (date: string, tile: () => Tile): void => {
    if (best.length === RECENT_COUNT && collator.compare(date, best[RECENT_COUNT - 1]!.date) <= 0) return;
    let at = best.length;
    while (at > 0 && collator.compare(date, best[at - 1]!.date) > 0) at--;
    best.splice(at, 0, { date, tile });
    if (best.length > RECENT_COUNT) best.pop();
  };
  for (const s of collection.skins) if (s.owned && s.purchaseDate) offer(s.purchaseDate, () => skinTile(s));
  for (const i of collection.icons) if (i.owned && i.purchaseDate) offer(i.purchaseDate, () => iconTile(i));
  for (const c of collection.cosmetics) {
    if (c.owned && c.purchaseDate && isLolCategory(c.category)) offer(c.purchaseDate, () => cosmeticTile(c));
  }
  return best.map((e) => e.tile());
}
