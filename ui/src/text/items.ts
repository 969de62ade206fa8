// Fixed item vocabulary: rarities, special kinds, the one-category views and image addresses.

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

/** Views that each show the cosmetics of one category. */
export const CATEGORY_VIEWS = {
  banners: 'REGALIA_BANNER',
  eternals: 'STATSTONE',
  augments: 'SKIN_AUGMENT',
  passes: 'EVENT_PASS',
  borders: 'SKIN_BORDER',
  titles: 'ACHIEVEMENT_TITLE',
} as const;

/** Game-data images on the community mirror; its host is the one the page's policy admits. */
export const GAME_DATA_BASE = 'https://raw.communitydragon.org/latest/plugins/rcp-be-lol-game-data/global/default/v1';

export function profileIconUrl(id: number): string {
  return `${GAME_DATA_BASE}/profile-icons/${id}.jpg`;
}

export function championIconUrl(id: number): string {
  return `${GAME_DATA_BASE}/champion-icons/${id}.png`;
}
