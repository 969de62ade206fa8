import { describe, expect, test } from 'vitest';
import { activeGroup, heroSkin, NAV_GROUPS, visibleNav, type ViewId } from './views';
import { collection, cosmetic, skin } from '../test/fixtures';

const shape = (groups: ReturnType<typeof visibleNav>) => groups.map((g) => `${g.id}: ${g.tabs.map((t) => t.id).join(' ')}`);

describe('visible navigation', () => {
  test.each([
    {
      what: 'no collection',
      c: null,
      want: ['overview: overview', 'skins: skins chromas', 'profile: icons', 'ingame: emotes wards finishers', 'stats: stats'],
    },
    {
      what: 'banners but no titles, and an unowned eternal',
      c: collection({
        cosmetics: [cosmetic({ category: 'REGALIA_BANNER' }), cosmetic({ category: 'STATSTONE', owned: false })],
      }),
      want: [
        'overview: overview',
        'skins: skins chromas',
        'profile: icons banners',
        'ingame: emotes wards finishers',
        'progress: eternals',
        'stats: stats',
      ],
    },
  ])('$what', ({ c, want }) => {
    expect(shape(visibleNav(c))).toEqual(want);
  });

  test.each([
    { view: 'chromas' as const, group: 'skins' },
    { view: 'diagnostics' as const, group: undefined },
    { view: 'account' as const, group: undefined },
    { view: 'titles' as const, group: undefined },
  ])('view $view belongs to group $group', ({ view, group }) => {
    expect(activeGroup(visibleNav(null), view)?.id).toBe(group);
  });
});

describe('hero skin', () => {
  const epics = Array.from({ length: 20 }, (_, i) => skin({ skinId: 1000 + i, rarity: 'epic' }));

  test.each([
    { what: 'no collection', skins: null, want: undefined },
    {
      what: 'the rarest among the 20 most recent, not a rarer 21st',
      skins: [...epics, skin({ skinId: 9, rarity: 'ultimate' })],
      want: 1000,
    },
    {
      what: 'a tie goes to the more recent skin',
      skins: [skin({ skinId: 1, rarity: 'rare' }), skin({ skinId: 2, rarity: 'mythic' }), skin({ skinId: 3, rarity: 'mythic' })],
      want: 2,
    },
    {
      what: 'chromas, unowned skins and skins without splash art do not count',
      skins: [
        skin({ skinId: 1, rarity: 'exalted', isChroma: true }),
        skin({ skinId: 2, rarity: 'exalted', owned: false }),
        skin({ skinId: 3, rarity: 'exalted', splashUrl: null }),
        skin({ skinId: 4, rarity: 'exalted', splashUrl: '' }),
        skin({ skinId: 5, rarity: 'someNewRarity' }),
        skin({ skinId: 6, rarity: 'noRarity' }),
      ],
      want: 6,
    },
  ])('$what', ({ skins, want }) => {
    expect(heroSkin(skins === null ? null : collection({ skins }))?.skinId).toBe(want);
  });
});

describe('view ids', () => {
  test('the navigation table and the two tool views name every view', () => {
    const tabs: ViewId[] = NAV_GROUPS.flatMap((g) => g.tabs.map((t) => t.id));
    const views: ViewId[] = [...tabs, 'account', 'diagnostics'];
    expect(new Set(views).size).toBe(views.length);
    // @ts-expect-error: a view that neither the table nor the masthead's tools name is no view id.
    const unknown: ViewId = 'arenas';
    expect(views).not.toContain(unknown);
  });
});
