// The statistics of the player's skins, as pure functions of the collection. Every sort is stable
// and the per-champion tables keep the order in which a champion first occurs, so ties keep the
// collection's order (the player's skins, most recently acquired first).

import type { Collection, OwnedSkin } from './bindings';
import { RARITIES, type Rarity } from '../text/items';
import { rpPrice } from './lists';

export const TOP_CHAMPIONS = 12;
export const TOP_SKINS = 10;

export interface StatsBase {
  /** Owned skins and chromas known to the game data, in collection order. */
  ownedSkinsAndChromas: OwnedSkin[];
  /** The same without chromas. */
  ownedSkins: OwnedSkin[];
}

export function statsBase(collection: Collection | null): StatsBase {
  const ownedSkinsAndChromas = collection ? collection.skins.filter((s) => s.owned && !s.extra) : [];
  return { ownedSkinsAndChromas, ownedSkins: ownedSkinsAndChromas.filter((s) => !s.isChroma) };
}

/** The name of a champion id; an id missing from the collection reads "#id". */
export function championNamer(collection: Collection | null): (id: number) => string {
  const names = new Map((collection?.champions ?? []).map((c) => [c.championId, c.name]));
  return (id) => names.get(id) ?? `#${id}`;
}

/** Owned skins per rarity of the table, in table order; rarities without skins left out. */
export function byRarity(ownedSkins: OwnedSkin[]): { rarity: Rarity; count: number }[] {
  const counts = new Map<string, number>();
  for (const s of ownedSkins) counts.set(s.rarity, (counts.get(s.rarity) ?? 0) + 1);
  return RARITIES.filter((r) => counts.has(r.key)).map((rarity) => ({ rarity, count: counts.get(rarity.key)! }));
}

/** Sums a value per champion in first-occurrence order, then keeps the largest (stably). */
function topChampions(skins: OwnedSkin[], value: (s: OwnedSkin) => number, keep: (sum: number) => boolean) {
  const sums = new Map<number, number>();
  for (const s of skins) sums.set(s.championId, (sums.get(s.championId) ?? 0) + value(s));
  return [...sums]
    .filter(([, sum]) => keep(sum))
    .sort((a, b) => b[1] - a[1])
    .slice(0, TOP_CHAMPIONS)
    .map(([championId, value]) => ({ championId, value }));
}

/** The champions with the most owned skins (chromas not counted). */
export function byChampion(ownedSkins: OwnedSkin[]): { championId: number; value: number }[] {
  return topChampions(
    ownedSkins,
    () => 1,
    () => true,
  );
}

/** The champions whose owned skins and chromas are worth the most RP; champions at 0 left out. */
export function valueByChampion(ownedSkinsAndChromas: OwnedSkin[]): { championId: number; value: number }[] {
  return topChampions(ownedSkinsAndChromas, rpPrice, (sum) => sum > 0);
}

/** The owned skins with the highest RP price. */
export function priciest(ownedSkins: OwnedSkin[]): OwnedSkin[] {
  return ownedSkins
    .filter((s) => rpPrice(s) > 0)
    .sort((a, b) => rpPrice(b) - rpPrice(a))
    .slice(0, TOP_SKINS);
}

/** The owned special skins by name in the UI language. */
export function specialSkins(ownedSkins: OwnedSkin[], lang: string): OwnedSkin[] {
  const collator = new Intl.Collator(lang);
  return ownedSkins.filter((s) => s.special).sort((a, b) => collator.compare(a.name, b.name));
}

/** Owned champions that have no owned skin (chromas and unknown skins do not count), in list order. */
export function championsWithoutSkins(collection: Collection | null, ownedSkins: OwnedSkin[]): { championId: number; name: string }[] {
  const withSkins = new Set(ownedSkins.map((s) => s.championId));
  return (collection?.champions ?? []).filter((c) => c.owned && !withSkins.has(c.championId));
}

/** Owned skins with a purchase date per year (its first four characters), years ascending. */
export function perYear(ownedSkins: OwnedSkin[]): { year: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const s of ownedSkins) {
    if (!s.purchaseDate) continue;
    const year = s.purchaseDate.slice(0, 4);
    counts.set(year, (counts.get(year) ?? 0) + 1);
  }
  return [...counts].sort((a, b) => a[0].localeCompare(b[0])).map(([year, count]) => ({ year, count }));
}

/** The width or height of a bar in percent of the largest of its block's values. */
export type BarScale = (value: number) => number;

/** The bar scale of a block: the largest of `values` (at least 1) is found once, here. */
export function barScale(values: readonly number[]): BarScale {
  const largest = Math.max(1, ...values);
  return (value) => (value / largest) * 100;
}
