import { afterEach, describe, expect, test } from 'vitest';
import { uiLanguage } from './ui-language.svelte';
import { championIconUrl, GAME_DATA_BASE, isLolCategory, profileIconUrl, rarityInfo, rarityRank } from './items';

afterEach(() => {
  uiLanguage.lang = 'de';
});

const MIRROR = 'https://raw.communitydragon.org/latest/plugins/rcp-be-lol-game-data/global/default/v1';

describe('image addresses', () => {
  test('come from the mirror origin of the build settings', () => {
    expect(GAME_DATA_BASE).toBe(MIRROR);
    expect(profileIconUrl(4567)).toBe(`${MIRROR}/profile-icons/4567.jpg`);
    expect(championIconUrl(103)).toBe(`${MIRROR}/champion-icons/103.png`);
  });
});

describe('rarities', () => {
  test.each([
    { key: 'exalted', rank: 0, label: 'Exalted', color: '#fff27a' },
    { key: 'epic', rank: 5, label: 'Epic', color: '#38b6ff' },
    { key: 'noRarity', rank: 7, label: 'Standard', color: '#a9b4e8' },
    { key: 'hextech', rank: 8, label: 'hextech', color: '#a9b4e8' },
    { key: 'toString', rank: 8, label: 'toString', color: '#a9b4e8' },
  ])('$key ranks $rank with label $label', ({ key, rank, label, color }) => {
    expect(rarityRank(key)).toBe(rank);
    expect(rarityInfo(key)).toEqual({ key, label, color });
  });
});

describe('categories', () => {
  test.each([
    { category: 'TFT_COMPANION', lol: false },
    { category: 'TFT_DAMAGE_SKIN', lol: false },
    { category: 'TFT_MAP_SKIN', lol: false },
    { category: 'EMOTE', lol: true },
    { category: 'BUNDLE', lol: true },
    { category: 'TFT_PLAYBOOK', lol: true },
  ])('isLolCategory($category) is $lol', ({ category, lol }) => {
    expect(isLolCategory(category)).toBe(lol);
  });
});
