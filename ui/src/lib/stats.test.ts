import { describe, expect, test } from 'vitest';
import type { Price } from './bindings';
import {
  barScale,
  byChampion,
  byRarity,
  championNamer,
  championsWithoutSkins,
  perYear,
  priciest,
  specialSkins,
  statsBase,
  valueByChampion,
} from './stats';
import { collection, skin } from '../test/fixtures';
import { typical } from '../test/typical';

const base = statsBase(typical());
const rp = (amount: number): Price => ({ amount, currency: 'RP', source: 'SHOP' });

describe('the typical account', () => {
  test('rarities in table order, empty ones and unknown skins left out', () => {
    expect(byRarity(base.ownedSkins).map((r) => [r.rarity.key, r.count])).toEqual([
      ['ultimate', 2],
      ['mythic', 9],
      ['legendary', 4],
      ['epic', 26],
      ['rare', 1],
      ['noRarity', 18],
    ]);
  });

  test('most skins per champion: ties keep the order of first occurrence', () => {
    expect(byChampion(base.ownedSkins).map((r) => [r.championId, r.value])).toEqual([
      [143, 4],
      [60, 2],
      [21, 2],
      [1, 2],
      [29, 2],
      [78, 2],
      [5, 2],
      [236, 1],
      [412, 1],
      [50, 1],
      [12, 1],
      [37, 1],
    ]);
  });

  test('value per champion counts chromas; equal sums keep first occurrence', () => {
    expect(valueByChampion(base.ownedSkinsAndChromas).map((r) => [r.championId, r.value])).toEqual([
      [143, 5440],
      [360, 3250],
      [147, 3250],
      [29, 2990],
      [5, 2905],
      [34, 2220],
      [222, 2110],
      [60, 2100],
      [78, 1950],
      [2, 1930],
      [22, 1930],
      [164, 1930],
    ]);
  });

  test('the ten most expensive skins; equal prices keep collection order', () => {
    expect(priciest(base.ownedSkins).map((s) => s.skinId)).toEqual([
      360030, 147001, 497036, 202005, 16016, 222004, 60006, 236007, 50021, 119001,
    ]);
  });

  test('special skins by name; unknown skins (the exalted and transcendent ones here) are not listed', () => {
    expect(specialSkins(base.ownedSkins, 'de').map((s) => s.name)).toEqual([
      'Annie Hextec',
      'Caitlyn Fliperama de Prestígio (2022)',
      'Lux Academia de Batalha de Prestígio',
      'Malphite Estrela Negra de Prestígio',
      'Miss Fortune Feiticeira de Prestígio',
      'Miss Fortune Pacto Quebrado de Prestígio',
      'Renekton Hextec',
      'Yasuo True Damage de Prestígio',
      'Zoe Arcanista de Prestígio',
    ]);
  });

  test('owned champions without an owned skin, in champion order', () => {
    const without = championsWithoutSkins(typical(), base.ownedSkins);
    expect(without).toHaveLength(68);
    expect(without.slice(0, 5).map((c) => c.name)).toEqual(['Akshan', 'Aphelios', 'Aurelion Sol', 'Briar', 'Cassiopeia']);
  });

  test('skins per year, years ascending', () => {
    expect(perYear(base.ownedSkins)).toEqual([
      { year: '2016', count: 1 },
      { year: '2017', count: 3 },
      { year: '2018', count: 6 },
      { year: '2019', count: 3 },
      { year: '2020', count: 7 },
      { year: '2021', count: 6 },
      { year: '2022', count: 4 },
      { year: '2023', count: 13 },
      { year: '2024', count: 17 },
    ]);
  });
});

describe('edge cases', () => {
  const c = collection({
    champions: [
      { championId: 1, name: 'Annie', owned: true },
      { championId: 2, name: 'Olaf', owned: true },
      { championId: 3, name: 'Galio', owned: false },
      { championId: 4, name: 'Twisted Fate', owned: true },
    ],
    skins: [
      // Olaf owns only a chroma and an unknown skin: listed without skins, yet the chroma has value.
      skin({ skinId: 20, championId: 2, isChroma: true, price: rp(290), rarity: 'epic' }),
      skin({ skinId: 21, championId: 2, extra: true, price: rp(1350) }),
      skin({ skinId: 10, championId: 1, price: rp(2000), special: 'PRESTIGE', rarity: 'mythic', name: 'Prestige Annie' }),
      skin({ skinId: 11, championId: 1, price: rp(520), rarity: 'hextech', purchaseDate: null, name: 'Annie Hextech' }),
      skin({ skinId: 12, championId: 99, price: rp(520), rarity: 'noRarity', purchaseDate: '2019-01-01T00:00:00Z' }),
      skin({ skinId: 13, championId: 4, owned: false, price: rp(3250) }),
    ],
  });
  const b = statsBase(c);

  test('a special skin priced in RP has no value and no place among the priciest; it is listed with the specials', () => {
    expect(priciest(b.ownedSkins).map((s) => s.skinId)).toEqual([11, 12]);
    expect(valueByChampion(b.ownedSkinsAndChromas)).toEqual([
      { championId: 1, value: 520 },
      { championId: 99, value: 520 },
      { championId: 2, value: 290 },
    ]);
    expect(specialSkins(b.ownedSkins, 'en').map((s) => s.skinId)).toEqual([10]);
  });

  test('an unknown rarity counts nowhere in the rarity block but everywhere else; undated skins only miss the years', () => {
    expect(byRarity(b.ownedSkins).map((r) => r.rarity.key)).toEqual(['mythic', 'noRarity']);
    expect(byChampion(b.ownedSkins)).toEqual([
      { championId: 1, value: 2 },
      { championId: 99, value: 1 },
    ]);
    expect(perYear(b.ownedSkins)).toEqual([
      { year: '2019', count: 1 },
      { year: '2024', count: 1 },
    ]);
  });

  test('champions with only chromas or unknown skins have no skins; unowned champions are not listed', () => {
    expect(championsWithoutSkins(c, b.ownedSkins).map((x) => x.name)).toEqual(['Olaf', 'Twisted Fate']);
  });

  test('a champion missing from the list reads as "#" and its id', () => {
    const name = championNamer(c);
    expect([name(1), name(99)]).toEqual(['Annie', '#99']);
  });

  test('without a collection every list is empty', () => {
    const none = statsBase(null);
    expect([none.ownedSkins, byRarity(none.ownedSkins), byChampion(none.ownedSkins), perYear(none.ownedSkins)]).toEqual([[], [], [], []]);
    expect(championsWithoutSkins(null, none.ownedSkins)).toEqual([]);
  });

  test.each([
    { value: 3, values: [3, 6], want: 50 },
    { value: 0, values: [0, 0], want: 0 },
    { value: 1, values: [1], want: 100 },
  ])('bar of $value among $values is $want %', ({ value, values, want }) => {
    expect(barScale(values)(value)).toBe(want);
  });
});
