import typical from './typical-collection.json';

const plainSkins = typical.skins.filter((s) => !s.isChroma && !s.extra);

/** The title of the long collection's copy `i`: "Copy 000" to "Copy 899". */
export const copyTitle = (i: number): string => `Copy ${String(i).padStart(3, '0')}`;

/**
 * The typical account and 900 owned copies of its skins, listed first: the skins view shows them
 * first, in their order, in its default order (the collection's), so that a card's title tells its
 * place in the list.
 */
export const LONG_COLLECTION = {
  ...typical,
  skins: [
    ...Array.from({ length: 900 }, (_, i) => ({
      ...plainSkins[i % plainSkins.length]!,
      skinId: 980000 + i,
      owned: true,
      name: copyTitle(i),
      purchaseDate: '2030-01-01T00:00:00Z',
    })),
    ...typical.skins,
  ],
};
