import { appStore, type OwnershipFilter } from './app.svelte';
import type { Collection } from './bindings';
import { languageStore } from './language.svelte';
import { tileMemo } from './lists';
import type { Tile } from './tiles';

// Each source's tiles, kept from one visit of its view to the next for as long as the source
// lives: coming back to a view picks its tiles instead of making them all again.
const keptTiles = new WeakMap<object, { lang: string; tileOf: (entry: never) => Tile }>();

/**
 * The tiles of a view's list, for use while a component is set up. Tiles are made once per entry
 * and language: `source` names what the entries come from (the collection as the view reads it,
 * an object no other view passes), and a new source or language makes them anew; a keystroke,
 * filter or sort only picks them, so the grid's cards of entries that stay see the very tile
 * they already show.
 */
export function viewTiles<T extends object>(
  source: () => unknown,
  list: () => readonly T[],
  make: (entry: T) => Tile,
): { readonly tiles: Tile[] } {
  const tileOf = $derived.by((): ((entry: T) => Tile) => {
    const from = source();
    const lang = languageStore.lang;
    if (typeof from !== 'object' || from === null) return tileMemo(make);
    const kept = keptTiles.get(from);
    // Only this view passes `from`, so its tiles were made by this `make`.
    if (kept && kept.lang === lang) return kept.tileOf as unknown as (entry: T) => Tile;
    const made = tileMemo(make);
    keptTiles.set(from, { lang, tileOf: made });
    return made;
  });
  const tiles = $derived(list().map((entry) => tileOf(entry)));
  return {
    get tiles() {
      return tiles;
    },
  };
}

/**
 * A view's model of the collection, made again only when the collection or the ownership switch
 * changes: every visit of the view in between reads the same model (and so the same tiles). Set
 * up once per view, outside its component. The model is kept beside the collection it was made
 * from, and only as long as that collection lives: once a sync has replaced it, a view that is
 * not shown does not hold on to the old collection (megabytes for a large account) through its
 * model.
 */
export function keptModel<M>(make: (collection: Collection | null, shows: (owned: boolean) => boolean) => M): () => M {
  const kept = new WeakMap<Collection, { ownership: OwnershipFilter; model: M }>();
  let withoutCollection: { ownership: OwnershipFilter; model: M } | undefined;
  return () => {
    const collection = appStore.collection;
    const ownership = appStore.ownership;
    const found = collection ? kept.get(collection) : withoutCollection;
    if (found && found.ownership === ownership) return found.model;
    const made = { ownership, model: make(collection, (owned) => appStore.shows(owned)) };
    if (collection) kept.set(collection, made);
    else withoutCollection = made;
    return made.model;
  };
}
