// A trimmed copy of what get_collection answers for the realistic typical account that the fake
// League client serves (tools/account_fixture, pt_BR names): the account's first skins and
// chromas in collection order, its special, unpriced, estimated and unknown skins, its rented and
// loyalty skins, some unowned skins and chromas, a few icons and cosmetics of every category, and
// the account's whole champion list, summary and value. Entries and their order are unchanged;
// only whole entries were left out (and "items", which the page does not read).
import type { Collection, OwnedSkin } from '../lib/bindings';
import data from './typical-collection.json';

/** A fresh copy of the typical account's collection. */
export function typical(): Collection {
  return structuredClone(data) as Collection;
}

/** The skin or chroma of that id in the typical collection. */
export function typicalSkin(id: number): OwnedSkin {
  const s = typical().skins.find((x) => x.skinId === id);
  if (!s) throw new Error(`no skin ${id} in the typical collection`);
  return s;
}
