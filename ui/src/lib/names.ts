import type { Collection, LocalizedNames } from './bindings';

/**
 * The collection with the names of one language laid over it. Only names change, and only where
 * the map has the key; everything else is shared with the input.
 */
export function applyLocalizedNames(collection: Collection | null, names: LocalizedNames | null): Collection | null {
  if (!collection || !names) return collection;
  const pick = (map: Partial<Record<string, string>>, key: string, own: string): string => map[key] ?? own;
  return {
    ...collection,
    skins: collection.skins.map((s) => ({ ...s, name: pick(names.skins, String(s.skinId), s.name) })),
    icons: collection.icons.map((i) => ({ ...i, title: pick(names.icons, String(i.iconId), i.title) })),
    champions: collection.champions.map((c) => ({ ...c, name: pick(names.champions, String(c.championId), c.name) })),
    cosmetics: collection.cosmetics.map((c) => {
      const bySkin = c.skinId === null ? undefined : names.skins[String(c.skinId)];
      return { ...c, name: bySkin ?? pick(names.cosmetics, `${c.category}:${c.itemId}`, c.name) };
    }),
  };
}
