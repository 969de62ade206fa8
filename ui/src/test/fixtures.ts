import type { Collection, ConnectionStatus, Cosmetic, OwnedSkin } from '../lib/bindings';

export const CONNECTED: Extract<ConnectionStatus, { state: 'connected' }> = {
  state: 'connected',
  port: 54321,
  source: { kind: 'processCommandLine' },
  summoner: { gameName: 'Ahri Main', tagLine: 'EUW', summonerLevel: 321, profileIconId: 4567 },
};

export function skin(over: Partial<OwnedSkin> = {}): OwnedSkin {
  return {
    skinId: 103001,
    championId: 103,
    name: 'Dynasty Ahri',
    rarity: 'epic',
    isLegacy: false,
    isChroma: false,
    parentSkinId: null,
    chromaColors: [],
    tileUrl: null,
    splashUrl: 'https://img.invalid/splash/103001.jpg',
    loadScreenUrl: null,
    purchaseDate: '2024-01-02T03:04:05Z',
    ownershipType: 'OWNED',
    owned: true,
    price: { amount: 1350, currency: 'RP', source: 'SHOP' },
    special: null,
    extra: false,
    ...over,
  };
}

export function cosmetic(over: Partial<Cosmetic> = {}): Cosmetic {
  return {
    category: 'EMOTE',
    itemId: 1501,
    name: 'Thumbs Up',
    imageUrl: null,
    rarity: null,
    owned: true,
    purchaseDate: null,
    price: null,
    skinId: null,
    ...over,
  };
}

export function collection(over: Partial<Collection> = {}): Collection {
  return {
    icons: [],
    skins: [],
    cosmetics: [],
    items: [],
    summary: [],
    gameVersion: '15.1.1',
    clientLocale: 'de_DE',
    champions: [],
    value: { rpTotal: 0, rpShop: 0, rpCatalog: 0, rpEstimated: 0, pricedItems: 0, unpricedItems: 0, special: [] },
    ...over,
  };
}
