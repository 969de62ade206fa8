import { languageStore } from './language.svelte';
import { tileMemo } from './lists';
import type { Tile } from '../text/tiles';

/**
 * The tiles of a view's list, for use while a component is set up. Tiles are made once per entry
 * and language: `source` names what the entries come from (the collection as the view reads it),
 * and a new source or language makes them anew; a keystroke, filter or sort only picks them, so
 * the grid's cards of entries that stay see the very tile they already show.
 */
export function viewTiles<T extends object>(
  source: () => unknown,
  list: () => readonly T[],
  make: (entry: T) => Tile,
): { readonly tiles: Tile[] } {
  const tileOf = $derived.by(() => {
    source();
    void languageStore.lang;
    return tileMemo(make);
  });
  const tiles = $derived(list().map((entry) => tileOf(entry)));
  return {
    get tiles() {
      return tiles;
    },
  };
}
