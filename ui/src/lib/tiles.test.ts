import { afterEach, describe, expect, test } from 'vitest';
import { languageStore } from './language.svelte';
import type { OwnedSkin, Price } from './bindings';
import { cosmetic, skin } from '../test/fixtures';
import { typical, typicalSkin } from '../test/typical';
import { cardKind, chromaTitle, cosmeticTile, detailValue, iconTile, priceBadge, skinTile, type Tile } from './tiles';

afterEach(() => {
  languageStore.lang = 'de';
});

const MIRROR = 'https://raw.communitydragon.org/latest/plugins/rcp-be-lol-game-data/global/default/v1';
const price = (amount: number, currency: Price['currency'], source: Price['source']): Price => ({ amount, currency, source });
const NBSP = /\u00a0|\u202f/g;

describe('skinTile', () => {
  test('a skin of the typical account in both image modes', () => {
    const s = typicalSkin(60006);
    const tile = skinTile(s);
    expect(tile).toEqual({
      key: 's60006',
      title: 'Elise Feiticeira',
      kind: 'Skin · Epic',
      image: s.tileUrl,
      largeImage: s.splashUrl,
      rarityColor: '#38b6ff',
      rarityLabel: 'Epic',
      legacy: true,
      colors: [],
      framed: false,
      date: '2024-10-31T16:08:17Z',
      owned: true,
      price: { amount: 1350, currency: 'RP', source: 'CATALOG' },
      special: null,
    });
    expect(skinTile(s, 'loadscreen').image).toBe(s.loadScreenUrl);
  });

  test.each([
    {
      what: 'loadscreen without a load-screen art falls back to the tile, not the splash',
      over: { loadScreenUrl: null, tileUrl: 'T', splashUrl: 'S' },
      mode: 'loadscreen' as const,
      image: 'T',
      largeImage: 'S',
    },
    {
      what: 'loadscreen with neither',
      over: { loadScreenUrl: null, tileUrl: null, splashUrl: 'S' },
      mode: 'loadscreen' as const,
      image: null,
      largeImage: 'S',
    },
    {
      what: 'tile without a tile art takes the splash',
      over: { tileUrl: null, splashUrl: 'S' },
      mode: 'tile' as const,
      image: 'S',
      largeImage: 'S',
    },
    {
      what: 'no splash: the dialog takes the card image',
      over: { tileUrl: 'T', splashUrl: null },
      mode: 'tile' as const,
      image: 'T',
      largeImage: 'T',
    },
    {
      what: 'a chroma takes its tile in both places, whatever the mode',
      over: { isChroma: true, tileUrl: 'T', splashUrl: 'S', loadScreenUrl: 'L' },
      mode: 'loadscreen' as const,
      image: 'T',
      largeImage: 'T',
    },
    {
      what: 'a chroma without a tile takes the splash in both places',
      over: { isChroma: true, tileUrl: null, splashUrl: 'S', loadScreenUrl: 'L' },
      mode: 'tile' as const,
      image: 'S',
      largeImage: 'S',
    },
    {
      what: 'no image at all',
      over: { tileUrl: null, splashUrl: null, loadScreenUrl: null },
      mode: 'tile' as const,
      image: null,
      largeImage: null,
    },
  ])('$what', ({ over, mode, image, largeImage }) => {
    const tile = skinTile(skin(over as Partial<OwnedSkin>), mode);
    expect(tile.image).toBe(image);
    expect(tile.largeImage).toBe(largeImage);
  });

  test.each([
    { lang: 'en', over: { rarity: 'epic' }, kind: 'Skin · Epic', color: '#38b6ff', label: 'Epic' },
    { lang: 'de', over: { rarity: 'noRarity' }, kind: 'Skin', color: null, label: null },
    { lang: 'en', over: { rarity: 'hextech' }, kind: 'Skin · hextech', color: '#a9b4e8', label: 'hextech' },
    // A chroma keeps its rarity label but has no colour.
    { lang: 'en', over: { rarity: 'legendary', isChroma: true }, kind: 'Chroma', color: null, label: 'Legendary' },
    { lang: 'de', over: { rarity: 'noRarity', isChroma: true }, kind: 'Chroma', color: null, label: null },
  ])('$lang $over: kind $kind', ({ lang, over, kind, color, label }) => {
    languageStore.lang = lang as 'de' | 'en';
    const tile = skinTile(skin(over));
    expect(tile.kind).toBe(kind);
    expect(tile.rarityColor).toBe(color);
    expect(tile.rarityLabel).toBe(label);
  });

  test.each([
    { name: 'Ahri (Ruby)', title: 'Ahri · Ruby' },
    { name: 'Ahri  ( Ruby )  ', title: 'Ahri ·  Ruby ' },
    { name: 'Ahri (a (b)', title: 'Ahri · a (b' },
    { name: 'Ahri ()', title: 'Ahri ()' },
    { name: 'Ahri (Ruby) Prestige', title: 'Ahri (Ruby) Prestige' },
    { name: 'Olaf Pentakill III: Lost Chapter', title: 'Olaf Pentakill III: Lost Chapter' },
  ])('chromaTitle($name) = $title', ({ name, title }) => {
    expect(chromaTitle(name)).toBe(title);
    expect(skinTile(skin({ name, isChroma: true })).title).toBe(title);
    // A skin's name stays as it is, parentheses and all.
    expect(skinTile(skin({ name })).title).toBe(name);
  });

  test('chroma swatches and the other fields come through', () => {
    const tile = skinTile(typicalSkin(2039));
    expect(tile.key).toBe('s2039');
    expect(tile.colors).toEqual(['#2DA130', '#2DA130']);
    expect(tile.kind).toBe('Chroma');
    expect(tile.framed).toBe(false);
  });
});

describe('iconTile and cosmeticTile', () => {
  test('an icon is framed, uses the profile icon address twice and has no rarity', () => {
    const icon = typical().icons[4]!;
    expect(iconTile(icon)).toEqual({
      key: 'i1361',
      title: '2016 Worlds Tier 2 Saigon Jokers',
      kind: 'Icon',
      image: `${MIRROR}/profile-icons/1361.jpg`,
      largeImage: `${MIRROR}/profile-icons/1361.jpg`,
      rarityColor: null,
      rarityLabel: null,
      legacy: false,
      colors: [],
      framed: true,
      date: '2024-10-05T16:10:23Z',
      owned: true,
      price: { amount: 950, currency: 'BLUE_ESSENCE', source: 'SHOP' },
      special: null,
    });
  });

  test.each([
    { lang: 'en', over: { category: 'EMOTE', itemId: 4058, rarity: null }, key: 'cEMOTE4058', kind: 'Emote', color: null, label: null },
    {
      lang: 'de',
      over: { category: 'NEXUS_FINISHER', itemId: 7004, rarity: 'epic' },
      key: 'cNEXUS_FINISHER7004',
      kind: 'Nexus-Finisher · Epic',
      color: '#38b6ff',
      label: 'Epic',
    },
    {
      lang: 'en',
      over: { category: 'TFT_MAP_SKIN', itemId: 59, rarity: 'legendary' },
      key: 'cTFT_MAP_SKIN59',
      kind: 'TFT arena · Legendary',
      color: '#ff4d6d',
      label: 'Legendary',
    },
    // Categories without a singular label are items.
    {
      lang: 'en',
      over: { category: 'BUNDLE', itemId: 3, rarity: 'rare' },
      key: 'cBUNDLE3',
      kind: 'Item · Rare',
      color: '#4fd1a1',
      label: 'Rare',
    },
    { lang: 'de', over: { category: 'OTHER', itemId: 9, rarity: '' }, key: 'cOTHER9', kind: 'Item', color: null, label: null },
    {
      lang: 'en',
      over: { category: 'EMOTE', itemId: 1, rarity: 'shiny' },
      key: 'cEMOTE1',
      kind: 'Emote · shiny',
      color: '#a9b4e8',
      label: 'shiny',
    },
  ])('$key in $lang reads $kind', ({ lang, over, key, kind, color, label }) => {
    languageStore.lang = lang as 'de' | 'en';
    const tile = cosmeticTile(cosmetic({ ...over, imageUrl: 'IMG', purchaseDate: '2024-01-01T00:00:00Z', price: null } as never));
    expect(tile).toMatchObject({
      key,
      kind,
      rarityColor: color,
      rarityLabel: label,
      image: 'IMG',
      largeImage: 'IMG',
      framed: true,
      legacy: false,
    });
  });
});

describe('card texts', () => {
  const tile = (over: Partial<OwnedSkin>): Tile => skinTile(skin(over));

  test.each([
    {
      what: 'priced epic skin',
      t: () => tile({ rarity: 'epic' }),
      kind: 'Epic',
      badge: { text: '1.350 RP', style: 'plain', tooltip: 'Shop-Preis' },
    },
    { what: 'unpriced epic skin', t: () => tile({ rarity: 'epic', price: null }), kind: 'Skin · Epic', badge: null },
    {
      what: 'estimated skin',
      t: () => tile({ rarity: 'legendary', price: price(1820, 'RP', 'ESTIMATE') }),
      kind: 'Legendary',
      badge: { text: '~1.820 RP', style: 'estimate', tooltip: 'Schätzung' },
    },
    {
      what: 'catalog skin',
      t: () => tile({ rarity: 'noRarity', price: price(975, 'RP', 'CATALOG') }),
      kind: 'Skin',
      badge: { text: '975 RP', style: 'plain', tooltip: 'Shop-Preis' },
    },
    {
      what: 'special skin with a price',
      t: () => tile({ rarity: 'mythic', special: 'MYTHIC', price: price(125, 'MYTHIC_ESSENCE', 'SHOP') }),
      kind: 'Mythic',
      badge: { text: '125 ME', style: 'special', tooltip: 'Mythic' },
    },
    {
      what: 'special skin without a price',
      t: () => tile({ rarity: 'mythic', special: 'PRESTIGE', price: null }),
      kind: 'Skin · Mythic',
      badge: null,
    },
    {
      what: 'priced chroma',
      t: () => tile({ isChroma: true, price: price(290, 'RP', 'SHOP') }),
      kind: 'Chroma',
      badge: { text: '290 RP', style: 'plain', tooltip: 'Shop-Preis' },
    },
    {
      what: 'priced icon',
      t: () => iconTile({ iconId: 1, title: 'x', purchaseDate: null, owned: true, price: price(950, 'BLUE_ESSENCE', 'SHOP') }),
      kind: 'Icon',
      badge: { text: '950 BE', style: 'plain', tooltip: 'Shop-Preis' },
    },
    {
      what: 'priced cosmetic with a rarity',
      t: () => cosmeticTile(cosmetic({ category: 'TFT_COMPANION', rarity: 'epic', price: price(750, 'RP', 'SHOP') })),
      kind: 'Little Legend · Epic',
      badge: { text: '750 RP', style: 'plain', tooltip: 'Shop-Preis' },
    },
  ])('$what', ({ t, kind, badge }) => {
    const made = t();
    expect(cardKind(made)).toBe(kind);
    const b = priceBadge(made);
    expect(b && { ...b, text: b.text.replace(NBSP, ' ') }).toEqual(badge);
  });
});

describe('detail value', () => {
  const RATE = 10.99 / 1380;
  test.each([
    {
      what: 'RP price: euros at the rate and the source',
      lang: 'en',
      over: { price: price(1380, 'RP', 'SHOP') },
      want: { main: '1,380 RP', eur: '€10.99', pending: false, small: 'Shop price' },
    },
    {
      what: 'estimate in German',
      lang: 'de',
      over: { price: price(1350, 'RP', 'ESTIMATE') },
      want: { main: '~1.350 RP', eur: '10,75 €', pending: false, small: 'Schätzung nach Rarity' },
    },
    {
      what: 'mythic essence: no euros; a special skin counts separately',
      lang: 'en',
      over: { special: 'MYTHIC', price: price(125, 'MYTHIC_ESSENCE', 'SHOP') },
      want: { main: '125 ME', eur: null, pending: false, small: 'Shop price· Mythic, counted separately' },
    },
    {
      what: 'special skin priced in RP still shows euros',
      lang: 'de',
      over: { special: 'PRESTIGE', price: price(2000, 'RP', 'CATALOG') },
      want: { main: '2.000 RP', eur: '15,93 €', pending: false, small: 'letzter Shop-Preis (nicht mehr im Shop)· Prestige, zählt separat' },
    },
    {
      what: 'special skin without a price',
      lang: 'en',
      over: { special: 'TRANSCENDENT', price: null },
      want: { main: 'Transcendent, not available for RP', eur: null, pending: true, small: 'listed separately in the trovanta' },
    },
    {
      what: 'no price',
      lang: 'de',
      over: { price: null },
      want: { main: 'kein Preis bekannt', eur: null, pending: true, small: 'z. B. Event-Belohnung oder Gratis-Item' },
    },
  ])('$what', ({ lang, over, want }) => {
    languageStore.lang = lang as 'de' | 'en';
    const v = detailValue(skinTile(skin(over as Partial<OwnedSkin>)), RATE);
    expect({ ...v, eur: v.eur?.replace(NBSP, ' ') ?? null }).toEqual(want);
  });
});
