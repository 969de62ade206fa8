import { afterEach, describe, expect, test } from 'vitest';
import type { OwnedSkin, Price } from './bindings';
import { languageStore } from './language.svelte';
import {
  chromaList,
  chromasModel,
  countLine,
  DEFAULT_CHROMA_FILTERS,
  DEFAULT_SKIN_FILTERS,
  cosmeticList,
  iconList,
  matchesAvailability,
  ownedCount,
  recentTiles,
  rpPrice,
  skinFilterSet,
  skinList,
  skinsModel,
  type SkinFilters,
} from './lists';
import type { OwnershipFilter } from './app.svelte';
import { collection, cosmetic, skin } from '../test/fixtures';
import { typical } from '../test/typical';

afterEach(() => {
  languageStore.lang = 'de';
});

const shows = (filter: OwnershipFilter) => (owned: boolean) => filter === 'all' || (filter === 'owned') === owned;
const ids = (skins: OwnedSkin[]) => skins.map((s) => s.skinId);
const skinsOf = (filter: OwnershipFilter, f: Partial<SkinFilters> = {}, lang = 'de') =>
  skinList(skinsModel(typical(), shows(filter)).shown, { ...DEFAULT_SKIN_FILTERS, ...f }, lang);

// The owned specials of the typical account, in collection order.
const OWNED_SPECIAL = [21041, 1010, 222060, 142019, 157035, 103085, 58017, 51029, 21020, 54024, 99016, 103086];

describe('search', () => {
  test.each([
    { query: '   ', filter: 'all' as const, want: 'everything' },
    { query: ' ZYRA ', filter: 'all' as const, want: [143001, 143002, 143046, 143016] },
    { query: 'zyra fogo', filter: 'all' as const, want: [143001] },
    { query: 'zyra  fogo', filter: 'all' as const, want: [] },
    // Accents must match as they are, in both directions.
    { query: 'prestigio', filter: 'all' as const, want: [] },
    { query: 'PRESTÍGIO', filter: 'owned' as const, want: [21041, 142019, 157035, 51029, 21020, 54024, 99016] },
    { query: 'bênção', filter: 'owned' as const, want: [50021] },
    { query: 'bencao', filter: 'owned' as const, want: [] },
  ])('"$query" over $filter skins', ({ query, filter, want }) => {
    const got = ids(skinsOf(filter, { search: query }));
    if (want === 'everything') expect(got).toEqual(ids(skinsOf(filter)));
    else expect(got).toEqual(want);
  });

  test('icons match their title and cosmetics their name, after the ownership rule', () => {
    const c = typical();
    expect(iconList(c.icons, ' icon', shows('owned')).map((i) => i.iconId)).toEqual([4938, 5014, 4373, 6013, 5751, 5618]);
    expect(iconList(c.icons, 'ICON', shows('missing')).map((i) => i.iconId)).toEqual([6737, 6214, 5587, 5039, 4497]);
    const wards = c.cosmetics.filter((x) => x.category === 'WARD_SKIN');
    expect(cosmeticList(wards, 'sentinela', shows('all')).map((x) => x.itemId)).toEqual([129, 56, 86, 109]);
    expect(cosmeticList(wards, 'sentinela', shows('missing')).map((x) => x.itemId)).toEqual([109]);
  });
});

describe('skins page', () => {
  test.each([
    { filter: 'owned' as const, lang: 'de', listed: 66, line: '60 von 77 im Besitz · 66 Treffer' },
    { filter: 'missing' as const, lang: 'en', listed: 18, line: '60 of 77 owned · 18 results' },
    // The list holds every skin (unknown ones too): no hits part.
    { filter: 'all' as const, lang: 'de', listed: 84, line: '60 von 77 im Besitz' },
  ])('ownership $filter lists $listed and counts "$line"', ({ filter, lang, listed, line }) => {
    languageStore.lang = lang as 'de' | 'en';
    const model = skinsModel(typical(), shows(filter));
    const list = skinList(model.shown, DEFAULT_SKIN_FILTERS, lang);
    expect(list).toHaveLength(listed);
    expect(countLine(model.owned, model.total, list.length, model.skins.length)).toBe(line);
  });

  test('count line numbers are grouped in the UI locale', () => {
    expect(countLine(1234, 5678, 1000, 2000)).toBe('1.234 von 5.678 im Besitz · 1.000 Treffer');
  });

  test.each([
    { filter: 'owned' as const, chips: ['exalted', 'transcendent', 'ultimate', 'mythic', 'legendary', 'epic', 'rare', 'noRarity'] },
    { filter: 'missing' as const, chips: ['ultimate', 'mythic', 'legendary', 'epic', 'noRarity'] },
  ])('rarity chips of $filter skins in table order', ({ filter, chips }) => {
    expect(skinsModel(typical(), shows(filter)).rarityChips.map((r) => r.key)).toEqual(chips);
  });

  test('a rarity outside the table gets no chip, and the champion ids follow the ownership filter', () => {
    const c = collection({
      skins: [skin({ skinId: 1, rarity: 'hextech', championId: 7 }), skin({ skinId: 2, rarity: 'rare', championId: 8, owned: false })],
    });
    expect(skinsModel(c, shows('all')).rarityChips.map((r) => r.key)).toEqual(['rare']);
    expect([...skinsModel(c, shows('owned')).championIds]).toEqual([7]);
  });

  test.each([
    {
      what: 'rarity ultimate (unknown skins listed too)',
      filter: 'owned' as const,
      f: { rarity: 'ultimate' },
      want: [360030, 147002, 147001],
    },
    { what: 'legacy of one champion', filter: 'owned' as const, f: { legacyOnly: true, champion: 5 }, want: [5004] },
    { what: 'a champion the ownership filter leaves out', filter: 'missing' as const, f: { champion: 143 }, want: [] },
    {
      what: 'legacy availability',
      filter: 'owned' as const,
      f: { availability: 'legacy' as const },
      want: [60006, 236007, 412004, 12020, 37001, 268003, 29012, 254005, 78002, 18004, 498002, 1009],
    },
    { what: 'special, priced or not', filter: 'owned' as const, f: { availability: 'special' as const }, want: OWNED_SPECIAL },
    {
      what: 'unpriced leaves specials out',
      filter: 'owned' as const,
      f: { availability: 'unpriced' as const },
      want: [901001, 147002, 60010009],
    },
    {
      what: 'shop among missing skins',
      filter: 'missing' as const,
      f: { availability: 'shop' as const },
      want: [10005, 103004, 9027, 120008, 75005, 254011, 58005, 35001],
    },
    {
      what: 'all filters at once',
      filter: 'all' as const,
      f: { rarity: 'epic', champion: 143, availability: 'shop' as const, search: 'assombrada' },
      want: [143002],
    },
  ])('$what', ({ filter, f, want }) => {
    expect(ids(skinsOf(filter, f))).toEqual(want);
  });

  test('estimated skins pass only the "any" availability', () => {
    const estimated = [81019, 63003, 245001, 78006, 32002, 5004];
    for (const availability of ['shop', 'legacy', 'special', 'unpriced'] as const) {
      expect(ids(skinsOf('owned', { availability })).filter((id) => estimated.includes(id))).toEqual([]);
    }
    expect(ids(skinsOf('owned')).filter((id) => estimated.includes(id))).toEqual(estimated);
  });

  const rp = (amount: number): Price => ({ amount, currency: 'RP', source: 'SHOP' });
  const SORTABLE = [
    skin({ skinId: 1, name: 'Lux Elementalist', rarity: 'ultimate', price: rp(975) }),
    skin({ skinId: 2, name: 'Zed Shockblade', rarity: 'noRarity', price: null }),
    skin({ skinId: 3, name: 'Ahri Arcade', rarity: 'legendary', price: rp(520) }),
    skin({ skinId: 4, name: 'Ahri Prestige', rarity: 'mythic', price: rp(2000), special: 'PRESTIGE' }),
    skin({ skinId: 5, name: 'Jinx Crime City', rarity: 'epic', price: rp(750) }),
    skin({ skinId: 6, name: 'Jinx Exalted', rarity: 'exalted', price: { amount: 6300, currency: 'BLUE_ESSENCE', source: 'SHOP' } }),
    skin({ skinId: 7, name: 'Annie Hextech', rarity: 'hextech', price: rp(520) }),
    skin({ skinId: 8, name: 'Ärger Ahri', rarity: 'noRarity', price: rp(975) }),
  ];
  test.each([
    { sort: 'date' as const, want: [1, 2, 3, 4, 5, 6, 7, 8] },
    { sort: 'name' as const, want: [3, 4, 7, 8, 5, 6, 1, 2] },
    // Unpriced (and special) last, in name order; equal prices by name.
    { sort: 'priceAsc' as const, want: [3, 7, 5, 8, 1, 4, 6, 2] },
    { sort: 'priceDesc' as const, want: [8, 1, 5, 3, 7, 4, 6, 2] },
    // A rarity outside the table comes after noRarity.
    { sort: 'rarity' as const, want: [6, 1, 4, 3, 5, 8, 2, 7] },
  ])('sort $sort', ({ sort, want }) => {
    expect(ids(skinList([...SORTABLE], { ...DEFAULT_SKIN_FILTERS, sort }, 'de'))).toEqual(want);
  });

  test.each([
    { f: {}, set: false },
    { f: { sort: 'name' as const }, set: false },
    { f: { search: '   ' }, set: false },
    { f: { search: ' a ' }, set: true },
    { f: { rarity: 'epic' }, set: true },
    { f: { legacyOnly: true }, set: true },
    { f: { availability: 'unpriced' as const }, set: true },
    { f: { champion: 103 }, set: true },
  ])('filters $f are set: $set', ({ f, set }) => {
    expect(skinFilterSet({ ...DEFAULT_SKIN_FILTERS, ...f })).toBe(set);
  });
});

describe('prices and availability', () => {
  const price = (amount: number, currency: Price['currency'], source: Price['source']): Price => ({ amount, currency, source });

  test.each([
    { what: 'RP shop', over: { price: price(1350, 'RP', 'SHOP') }, rp: 1350, avail: ['any', 'shop'] },
    { what: 'RP catalog', over: { price: price(975, 'RP', 'CATALOG') }, rp: 975, avail: ['any', 'legacy'] },
    { what: 'RP estimate', over: { price: price(1350, 'RP', 'ESTIMATE') }, rp: 1350, avail: ['any'] },
    { what: 'no price', over: { price: null }, rp: 0, avail: ['any', 'unpriced'] },
    { what: 'blue essence', over: { price: price(6300, 'BLUE_ESSENCE', 'SHOP') }, rp: 0, avail: ['any', 'shop'] },
    { what: 'special priced in RP', over: { special: 'PRESTIGE', price: price(2000, 'RP', 'SHOP') }, rp: 0, avail: ['any', 'special'] },
    { what: 'special without a price', over: { special: 'MYTHIC', price: null }, rp: 0, avail: ['any', 'special'] },
  ])('$what', ({ over, rp, avail }) => {
    const s = skin(over as Partial<OwnedSkin>);
    expect(rpPrice(s)).toBe(rp);
    const admitted = ['any', 'shop', 'legacy', 'special', 'unpriced', 'bogus'].filter((f) => matchesAvailability(s, f));
    expect(admitted).toEqual([...avail, 'bogus']);
  });
});

describe('chromas page', () => {
  const chromas = (filter: OwnershipFilter, f: Partial<typeof DEFAULT_CHROMA_FILTERS> = {}) => {
    const model = chromasModel(typical(), shows(filter));
    return { model, list: chromaList(model, { ...DEFAULT_CHROMA_FILTERS, ...f }, 'de') };
  };

  test('only for my skins with "missing" shows the unowned chromas of owned skins', () => {
    expect(ids(chromas('missing', { forOwned: true }).list)).toEqual([103075, 84025, 84027, 84028, 84029]);
    expect(ids(chromas('missing').list)).toEqual([266032, 266022, 266023, 266024, 103075, 84025, 84027, 84028, 84029]);
  });

  test.each([
    { filter: 'owned' as const, f: {}, line: '27 von 36 im Besitz · 27 Treffer' },
    { filter: 'all' as const, f: {}, line: '27 von 36 im Besitz' },
    { filter: 'all' as const, f: { champion: 143, sort: 'name' as const }, line: '27 von 36 im Besitz · 3 Treffer' },
  ])('count line with $filter $f', ({ filter, f, line }) => {
    const { model, list } = chromas(filter, f);
    expect(countLine(model.owned, model.total, list.length, model.chromas.length)).toBe(line);
  });

  test('champion, search and name sort', () => {
    expect(ids(chromas('all', { champion: 143 }).list)).toEqual([143049, 143051, 143026]);
    expect(ids(chromas('all', { champion: 143, sort: 'name' }).list)).toEqual([143049, 143051, 143026]);
    expect(ids(chromas('owned', { search: 'ANIVIA' }).list)).toEqual([34034, 34036, 34030]);
    expect(ids(chromas('owned', { search: 'x', sort: 'name' }).list)).toEqual([34034, 34036, 34030, 222050, 5035, 5028]);
    expect([...chromas('missing').model.championIds]).toEqual([266, 103, 84]);
  });
});

describe('overview', () => {
  test('recent items of the typical account: icons, skins and LoL cosmetics by date', () => {
    expect(recentTiles(typical()).map((t) => t.key)).toEqual([
      'i898',
      'i4938',
      'cEMOTE4058',
      'i5014',
      's60001',
      'cWARD_SKIN129',
      'i519',
      's60006',
    ]);
  });

  test('leaves out undated, unowned and TFT items; equal dates keep skins, icons, cosmetics; an owned chroma bought last comes first', () => {
    const day = '2025-01-01T00:00:00Z';
    const c = collection({
      skins: [
        skin({ skinId: 1, purchaseDate: '2024-05-01T00:00:00Z' }),
        skin({ skinId: 2, purchaseDate: null }),
        skin({ skinId: 3, purchaseDate: '2026-01-01T00:00:00Z', owned: false }),
        skin({ skinId: 4, purchaseDate: '2025-06-01T00:00:00Z', isChroma: true }),
        skin({ skinId: 5, purchaseDate: day }),
      ],
      icons: [{ iconId: 9, title: 'i', purchaseDate: day, owned: true, price: null }],
      cosmetics: [
        cosmetic({ category: 'TFT_COMPANION', itemId: 1, purchaseDate: '2026-02-01T00:00:00Z' }),
        cosmetic({ category: 'EMOTE', itemId: 2, purchaseDate: day }),
        cosmetic({ category: 'EMOTE', itemId: 3, purchaseDate: '' }),
      ],
    });
    expect(recentTiles(c).map((t) => t.key)).toEqual(['s4', 's5', 'i9', 'cEMOTE2', 's1']);
    expect(recentTiles(null)).toEqual([]);
  });

  test('holds at most eight items', () => {
    const skins = Array.from({ length: 12 }, (_, i) => skin({ skinId: i, purchaseDate: `2024-01-${String(i + 10)}T00:00:00Z` }));
    expect(recentTiles(collection({ skins })).map((t) => t.key)).toEqual(['s11', 's10', 's9', 's8', 's7', 's6', 's5', 's4']);
  });

  test('counters read the owned count of the summary, 0 without a row or collection', () => {
    expect(ownedCount(typical(), 'CHAMPION_SKIN')).toBe(121);
    expect(ownedCount(typical(), 'SKIN_AUGMENT')).toBe(3);
    expect(ownedCount(collection(), 'EMOTE')).toBe(0);
    expect(ownedCount(null, 'EMOTE')).toBe(0);
  });
});
