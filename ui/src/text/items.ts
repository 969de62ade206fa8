// Fixed item vocabulary: rarities, special kinds, the games of the cosmetic categories, the
// one-category views and image addresses.

import { translate } from './translate';

export interface Rarity {
  key: string;
  label: string;
  color: string;
}

/** Rarities in rank order, rarest first. */
export const RARITIES: readonly Rarity[] = [
  { key: 'exalted', label: 'Exalted', color: '#fff27a' },
  { key: 'transcendent', label: 'Transcendent', color: '#7df9ff' },
  { key: 'ultimate', label: 'Ultimate', color: '#ffa62b' },
  { key: 'mythic', label: 'Mythic', color: '#c86bff' },
  { key: 'legendary', label: 'Legendary', color: '#ff4d6d' },
  { key: 'epic', label: 'Epic', color: '#38b6ff' },
  { key: 'rare', label: 'Rare', color: '#4fd1a1' },
  { key: 'noRarity', label: 'Standard', color: '#a9b4e8' },
];

/** Colour of a rarity key outside the table. */
export const OTHER_RARITY_COLOR = '#a9b4e8';

/** The row of a rarity key; a key outside the table is its own label. "noRarity" reads translated. */
export function rarityInfo(key: string): Rarity {
  const row = RARITIES.find((r) => r.key === key) ?? { key, label: key, color: OTHER_RARITY_COLOR };
  return key === 'noRarity' ? { ...row, label: translate('rarity.noRarity') } : row;
}

/** Position in `RARITIES`; a key outside the table ranks after all of them. */
export function rarityRank(key: string): number {
  const i = RARITIES.findIndex((r) => r.key === key);
  return i < 0 ? RARITIES.length : i;
}

export const SPECIAL_LABELS: Record<string, string> = {
  PRESTIGE: 'Prestige',
  MYTHIC: 'Mythic',
  EXALTED: 'Exalted',
  TRANSCENDENT: 'Transcendent',
};

/** The game of each category a cosmetic can have. */
export const CATEGORY_GAMES: Readonly<Record<string, 'LOL' | 'TFT'>> = {
  EMOTE: 'LOL',
  WARD_SKIN: 'LOL',
  NEXUS_FINISHER: 'LOL',
  TFT_DAMAGE_SKIN: 'TFT',
  TFT_COMPANION: 'TFT',
  TFT_MAP_SKIN: 'TFT',
  SKIN_BORDER: 'LOL',
  ACHIEVEMENT_TITLE: 'LOL',
  REGALIA_BANNER: 'LOL',
  STATSTONE: 'LOL',
  SKIN_AUGMENT: 'LOL',
  EVENT_PASS: 'LOL',
};

/** Whether a category belongs to League of Legends; a category outside the table does. */
export function isLolCategory(category: string): boolean {
  return !(Object.hasOwn(CATEGORY_GAMES, category) && CATEGORY_GAMES[category] === 'TFT');
}

/** Views that each show the cosmetics of one category. */
export const CATEGORY_VIEWS = {
  banners: 'REGALIA_BANNER',
  eternals: 'STATSTONE',
  augments: 'SKIN_AUGMENT',
  passes: 'EVENT_PASS',
  borders: 'SKIN_BORDER',
  titles: 'ACHIEVEMENT_TITLE',
} as const;

/**
 * Game-data images on the community mirror. The origin is the build setting that the program's
 * content security policy admits for images (handed to the page build by vite.config.ts).
 */
export const GAME_DATA_BASE = `${__LT_MIRROR_ORIGIN__}/latest/plugins/rcp-be-lol-game-data/global/default/v1`;

export function profileIconUrl(id: number): string {
  return `${GAME_DATA_BASE}/profile-icons/${id}.jpg`;
}

export function championIconUrl(id: number): string {
  return `${GAME_DATA_BASE}/champion-icons/${id}.png`;
}
