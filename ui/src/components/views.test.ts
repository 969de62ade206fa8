import { cleanup, fireEvent, render, within } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { appStore, DEFAULT_RATE } from '../lib/app.svelte';
import { languageStore } from '../lib/language.svelte';
import { collection, skin } from '../test/fixtures';
import { intersect } from '../test/dom-shims';
import { typical } from '../test/typical';
import ChromasPage from './ChromasPage.svelte';
import CosmeticsPage from './CosmeticsPage.svelte';
import IconsPage from './IconsPage.svelte';
import OverviewPage from './OverviewPage.svelte';
import SkinsPage from './SkinsPage.svelte';
import StatsPage from './StatsPage.svelte';

beforeEach(() => {
  localStorage.clear();
  appStore.raw = typical();
  appStore.ownership = 'owned';
  appStore.rate = DEFAULT_RATE;
  appStore.loading = false;
  languageStore.lang = 'de';
});

afterEach(() => {
  cleanup();
  appStore.raw = null;
  appStore.detail = null;
  languageStore.lang = 'de';
});

const plain = (s: string | null | undefined) =>
  (s ?? '')
    .replace(/[\u00a0\u202f]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
const cards = (c: HTMLElement) => c.querySelectorAll('button.card');
const count = (c: HTMLElement) => plain(c.querySelector('.section-title .count')?.textContent);

describe('skins page', () => {
  test('rarity chips choose and clear; the reset chip clears filters but keeps sort and ownership', async () => {
    const view = render(SkinsPage);
    const c = view.container;
    expect(count(c)).toBe('60 von 77 im Besitz · 66 Treffer');
    expect(cards(c)).toHaveLength(66);
    const chip = (name: string) => view.getByRole('button', { name });
    expect(chip('Alle')).toHaveClass('active');
    expect(view.queryByRole('button', { name: 'Filter zurücksetzen' })).toBeNull();

    await fireEvent.click(chip('Ultimate'));
    expect(cards(c)).toHaveLength(3);
    expect(chip('Ultimate')).toHaveClass('active');
    expect(chip('Alle')).not.toHaveClass('active');
    await fireEvent.click(chip('Ultimate'));
    expect(cards(c)).toHaveLength(66);

    await fireEvent.click(chip('Legacy'));
    await fireEvent.change(view.getByRole('combobox', { name: 'Sortierung' }), { target: { value: 'priceDesc' } });
    await fireEvent.click(view.getByRole('radio', { name: 'Alle' }));
    expect(count(c)).toBe('60 von 77 im Besitz · 24 Treffer');
    // The most expensive legacy skins cost 1,350 RP (one of them an estimate); names order them.
    expect(c.querySelector('.card .title')).toHaveTextContent('Elise Feiticeira');

    await fireEvent.click(chip('Filter zurücksetzen'));
    expect(count(c)).toBe('60 von 77 im Besitz');
    expect(view.getByRole('combobox', { name: 'Sortierung' })).toHaveValue('priceDesc');
    expect(appStore.ownership).toBe('all');
    expect(c.querySelector('.card .title')).toHaveTextContent('Samira Soul Fighter');
  });

  test('selects and search field: their texts and options in order', () => {
    languageStore.lang = 'en';
    const view = render(SkinsPage);
    const options = (name: string) =>
      within(view.getByRole('combobox', { name }))
        .getAllByRole('option')
        .map((o) => o.textContent);
    expect(options('Availability')).toEqual([
      'All',
      'Buyable in the shop',
      'No longer in the shop',
      'Mythic & Prestige',
      'Without a price',
    ]);
    expect(options('Sort')).toEqual(['Newest first', 'Price, highest first', 'Price, lowest first', 'By rarity', 'By name']);
    expect(options('Champion').slice(0, 4)).toEqual(['All champions', 'Ahri', 'Akali', 'Alistar']);
    expect(view.getByRole('searchbox')).toHaveAttribute('placeholder', 'Search skins…');
    expect(view.getByRole('heading', { level: 2 })).toHaveTextContent('Skins');
    expect(
      within(view.getByRole('radiogroup', { name: 'Ownership filter' }))
        .getAllByRole('radio')
        .map((r) => r.textContent),
    ).toEqual(['Owned', 'Missing', 'All']);
  });

  test('a chosen champion outside the options stays chosen: nothing selected, empty list, reset shown', async () => {
    const view = render(SkinsPage);
    const select = view.getByRole('combobox', { name: 'Champion' }) as HTMLSelectElement;
    await fireEvent.change(select, { target: { value: '143' } });
    expect(cards(view.container)).toHaveLength(4);
    await fireEvent.click(view.getByRole('radio', { name: 'Fehlend' }));
    expect(select.selectedIndex).toBe(-1);
    expect(cards(view.container)).toHaveLength(0);
    expect(view.container.querySelector('.empty')).toHaveTextContent('Keine Treffer.');
    expect(view.getByRole('button', { name: 'Filter zurücksetzen' })).toBeInTheDocument();
  });

  test('typing into the search after loading more returns the grid to 96 cards', async () => {
    appStore.raw = collection({ skins: Array.from({ length: 300 }, (_, i) => skin({ skinId: i, name: `Skin ${i}` })) });
    const view = render(SkinsPage);
    intersect();
    await Promise.resolve();
    expect(cards(view.container)).toHaveLength(192);
    await fireEvent.input(view.getByRole('searchbox'), { target: { value: 's' } });
    expect(cards(view.container)).toHaveLength(96);
  });

  test('search, filters and sorts hand a card that stays the tile it shows; a language switch makes new tiles', async () => {
    const view = render(SkinsPage);
    const c = view.container;
    const opened = async (title: string) => {
      const card = [...cards(c)].find((b) => b.querySelector('.title')?.textContent === title)!;
      await fireEvent.click(card);
      const tile = appStore.detail;
      appStore.detail = null;
      return tile;
    };
    const title = c.querySelector('.card .title')!.textContent!;
    const tile = await opened(title);
    expect(tile?.title).toBe(title);
    await fireEvent.input(view.getByRole('searchbox'), { target: { value: title.slice(0, 4) } });
    expect(await opened(title)).toBe(tile);
    await fireEvent.change(view.getByRole('combobox', { name: 'Sortierung' }), { target: { value: 'name' } });
    expect(await opened(title)).toBe(tile);
    flushSync(() => {
      languageStore.lang = 'en';
    });
    const english = await opened(title);
    expect(english).not.toBe(tile);
    expect(english?.key).toBe(tile?.key);
  });

  test('a new visit shows the tiles of the last one; a new collection, ownership or language while away makes new ones', async () => {
    const visit = async () => {
      cleanup();
      const view = render(SkinsPage);
      const first = cards(view.container)[0]!;
      await fireEvent.click(first);
      const tile = appStore.detail;
      appStore.detail = null;
      return { tile, title: first.querySelector('.title')!.textContent, count: count(view.container) };
    };
    const before = await visit();
    expect((await visit()).tile).toBe(before.tile);

    const renamed = typical();
    const skin = renamed.skins.find((s) => s.name === before.title)!;
    skin.name = 'Umbenannt';
    appStore.raw = renamed;
    const synced = await visit();
    expect(synced.title).toBe('Umbenannt');

    appStore.ownership = 'all';
    const all = await visit();
    expect(all.count).toBe('60 von 77 im Besitz');
    expect(all.tile).not.toBe(synced.tile);

    languageStore.lang = 'en';
    const english = await visit();
    expect(english.tile).not.toBe(all.tile);
    expect(english.tile?.key).toBe(all.tile?.key);
  });

  test('a language switch recomputes the list and the grid starts again at 96', async () => {
    appStore.raw = collection({ skins: Array.from({ length: 300 }, (_, i) => skin({ skinId: i, name: `Skin ${i}` })) });
    const view = render(SkinsPage);
    await fireEvent.click(view.container.querySelector('.more button')!);
    expect(cards(view.container)).toHaveLength(300);
    flushSync(() => {
      languageStore.lang = 'en';
    });
    expect(cards(view.container)).toHaveLength(96);
  });

  test.each([
    { loading: true, text: 'Lade Sammlung…' },
    { loading: false, text: 'Keine Treffer.' },
  ])('without a collection (loading $loading): 0 of 0, two chips, "$text"', ({ loading, text }) => {
    appStore.raw = null;
    appStore.loading = loading;
    const view = render(SkinsPage);
    expect(count(view.container)).toBe('0 von 0 im Besitz');
    expect(view.container.querySelectorAll('.toolbar.first .group:first-child .chip')).toHaveLength(2);
    expect(within(view.getByRole('combobox', { name: 'Champion' })).getAllByRole('option')).toHaveLength(1);
    expect(view.container.querySelector('.empty')).toHaveTextContent(text);
  });
});

describe('chromas page', () => {
  test('only for my skins is a pressed toggle; with "missing" it shows unowned chromas of owned skins', async () => {
    appStore.ownership = 'missing';
    const view = render(ChromasPage);
    const toggle = view.getByRole('button', { name: 'Nur zu meinen Skins' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    expect(count(view.container)).toBe('27 von 36 im Besitz · 9 Treffer');
    await fireEvent.click(toggle);
    expect(toggle).toHaveAttribute('aria-pressed', 'true');
    expect(toggle).toHaveClass('active');
    expect(count(view.container)).toBe('27 von 36 im Besitz · 5 Treffer');
    expect([...view.container.querySelectorAll('.card .title')].map((t) => t.textContent)).toEqual([
      'Ahri Raposa Flamejante',
      'Akali True Damage',
      'Akali True Damage',
      'Akali True Damage',
      'Akali True Damage',
    ]);
    expect(view.getByRole('searchbox')).toHaveAttribute('placeholder', 'Chroma suchen…');
  });

  test("without a collection the empty text is the view's own", () => {
    appStore.raw = null;
    const view = render(ChromasPage);
    expect(view.container.querySelector('.empty')).toHaveTextContent('Keine Chromas gefunden.');
  });
});

describe('icons and cosmetics pages', () => {
  test('icons count owned of all without a hits part, even when filtered', async () => {
    languageStore.lang = 'en';
    const view = render(IconsPage);
    expect(count(view.container)).toBe('10 of 16 owned');
    await fireEvent.input(view.getByRole('searchbox'), { target: { value: 'pyke' } });
    expect(count(view.container)).toBe('10 of 16 owned');
    expect(cards(view.container)).toHaveLength(2);
    expect(view.getByRole('searchbox')).toHaveAttribute('placeholder', 'Search icons…');
  });

  test('a cosmetics page shows its one category under its title', async () => {
    const view = render(CosmeticsPage, { title: 'Sticker', categories: ['EMOTE'] });
    expect(view.getByRole('heading', { level: 2 })).toHaveTextContent('Sticker');
    expect(count(view.container)).toBe('3 von 4 im Besitz');
    expect(cards(view.container)).toHaveLength(3);
    expect(view.getByRole('searchbox')).toHaveAttribute('placeholder', 'Sticker suchen…');
    await fireEvent.click(view.getByRole('radio', { name: 'Fehlend' }));
    expect([...view.container.querySelectorAll('.card .title')].map((t) => t.textContent)).toEqual(['#Campeões']);
  });
});

describe('overview', () => {
  test('the typical account: eight recent cards, the value card and twelve counters', () => {
    const view = render(OverviewPage);
    const c = view.container;
    expect(c.querySelectorAll('.recent-grid button.card')).toHaveLength(8);
    const value = c.querySelector('.value-card')!;
    expect(plain(value.querySelector('.figure')!.textContent)).toBe('175.995RP');
    expect(plain(value.querySelector('.eur')!.textContent)).toBe('≈ 1.402 €');
    expect([...value.querySelectorAll('.split > span')].map((s) => [s.textContent, s.getAttribute('title')])).toEqual([
      ['Shop 129.275', 'Summe der aktuellen Shop-Preise'],
      ['Legacy/Vault 34.325', 'Summe der letzten Shop-Preise von Items, die nicht mehr im Shop sind'],
      ['geschätzt 12.395', 'Summe der Schätzungen nach Rarity'],
    ]);
    expect(plain(value.querySelector('.special')!.textContent)).toBe('9× Mythic· 625 ME');
    expect(plain(value.querySelector('.hint')!.textContent)).toBe('267 Items bepreist, 250 ohne Preis');
    expect([...c.querySelectorAll('.counter')].map((e) => plain(e.textContent))).toEqual([
      '121 Skins',
      '68 Chromas',
      '119 Champions',
      '243 Icons',
      '46 Sticker',
      '18 Ward-Skins',
      '3 Nexus-Finisher',
      '6 Banner',
      '3 Ewige',
      '3 Skin-Augments',
      '3 Event-Pässe',
      '5 Skin-Rahmen',
    ]);
  });

  test.each([
    { loading: false, text: 'Noch nichts geladen. Klicke oben auf Synchronisieren.' },
    { loading: true, text: 'Lade Sammlung…' },
  ])('without a collection (loading $loading)', ({ loading, text }) => {
    appStore.raw = null;
    appStore.loading = loading;
    const view = render(OverviewPage);
    const c = view.container;
    expect(c.querySelector('.empty')).toHaveTextContent(text);
    expect(plain(c.querySelector('.value-card')!.textContent)).toBe('Gesamtwert –RP');
    expect([...c.querySelectorAll('.counter .count')].map((e) => e.textContent)).toEqual(Array(12).fill('0'));
  });

  test('a special entry without mythic essence shows only its count and label', () => {
    const c = typical();
    c.value.special = [
      { kind: 'PRESTIGE', count: 2, mythicEssence: 0 },
      { kind: 'MYTHIC', count: 1, mythicEssence: 1500 },
    ];
    appStore.raw = c;
    const view = render(OverviewPage);
    expect([...view.container.querySelectorAll('.special > span')].map((e) => plain(e.textContent))).toEqual([
      '2× Prestige',
      '1× Mythic· 1.500 ME',
    ]);
  });
});

describe('statistics', () => {
  const rateInputs = (view: { container: HTMLElement }) =>
    [...view.container.querySelectorAll<HTMLInputElement>('.rate input')] as [HTMLInputElement, HTMLInputElement];
  const total = (view: { container: HTMLElement }) => plain(view.container.querySelector('.rate p.hint')!.textContent);

  test('opening the view stores the rate in force', () => {
    render(StatsPage);
    expect(localStorage.getItem('rpRate')).toBe('{"rp":1380,"eur":10.99}');
  });

  test('a cleared or 0 input changes nothing and stores nothing; a valid pair applies at once', async () => {
    languageStore.lang = 'en';
    const view = render(StatsPage);
    const [rp, eur] = rateInputs(view);
    localStorage.removeItem('rpRate');
    expect(total(view)).toBe(
      'Default: the 1,380 RP pack for €10.99. Bigger packs are cheaper per RP, so enter the pack you usually buy. Total: 175,995 RP ≈ €1,402',
    );
    await fireEvent.input(eur, { target: { value: '' } });
    await fireEvent.input(rp, { target: { value: '0' } });
    expect(appStore.rate).toEqual(DEFAULT_RATE);
    expect(localStorage.getItem('rpRate')).toBeNull();
    expect(rp.value).toBe('0');

    await fireEvent.input(rp, { target: { value: '2800' } });
    await fireEvent.input(eur, { target: { value: '10.99' } });
    expect(appStore.rate).toEqual({ rp: 2800, eur: 10.99 });
    expect(localStorage.getItem('rpRate')).toBe('{"rp":2800,"eur":10.99}');
    expect(total(view)).toMatch(/Total: 175,995 RP ≈ €690.78$/);
  });

  test.each([
    { lang: 'de', shown: ['1380', '10,99'] },
    { lang: 'en', shown: ['1380', '10.99'] },
  ])("$lang: the fields show the rate with the language's decimal sign", ({ lang, shown }) => {
    languageStore.lang = lang as 'de' | 'en';
    const view = render(StatsPage);
    expect(rateInputs(view).map((i) => i.value)).toEqual(shown);
  });

  // What a user types into one field, read in the UI language; null: the rate stays as it was.
  test.each([
    { lang: 'de', field: '€', typed: '4,99', rate: { rp: 1380, eur: 4.99 } },
    { lang: 'de', field: '€', typed: '4.99', rate: { rp: 1380, eur: 4.99 } },
    { lang: 'de', field: '€', typed: '10,5', rate: { rp: 1380, eur: 10.5 } },
    { lang: 'de', field: 'RP', typed: '1.380', rate: { rp: 1380, eur: 10.99 } },
    { lang: 'de', field: 'RP', typed: '2.800', rate: { rp: 2800, eur: 10.99 } },
    { lang: 'de', field: '€', typed: '', rate: null },
    { lang: 'de', field: '€', typed: 'abc', rate: null },
    { lang: 'de', field: 'RP', typed: 'abc', rate: null },
    { lang: 'en', field: '€', typed: '4.99', rate: { rp: 1380, eur: 4.99 } },
    { lang: 'en', field: '€', typed: '4,99', rate: { rp: 1380, eur: 4.99 } },
    { lang: 'en', field: '€', typed: '10,5', rate: { rp: 1380, eur: 10.5 } },
    { lang: 'en', field: 'RP', typed: '2,800', rate: { rp: 2800, eur: 10.99 } },
    { lang: 'en', field: 'RP', typed: '1.380', rate: null },
    { lang: 'de', field: 'RP', typed: '1380,5', rate: null },
    { lang: 'en', field: '€', typed: '', rate: null },
    { lang: 'en', field: '€', typed: 'abc', rate: null },
    { lang: 'en', field: 'RP', typed: '12abc', rate: null },
  ])('$lang: "$typed" in the $field field', async ({ lang, field, typed, rate }) => {
    languageStore.lang = lang as 'de' | 'en';
    appStore.rate = { rp: 1380, eur: 10.99 };
    const view = render(StatsPage);
    localStorage.removeItem('rpRate');
    const input = view.getByRole('textbox', { name: field }) as HTMLInputElement;
    await fireEvent.input(input, { target: { value: typed } });
    expect(input.value).toBe(typed);
    expect(appStore.rate).toEqual(rate ?? { rp: 1380, eur: 10.99 });
    expect(localStorage.getItem('rpRate')).toBe(rate ? JSON.stringify(rate) : null);
  });

  test('a language switch shows the numbers typed in the new form and never changes the rate', async () => {
    languageStore.lang = 'en';
    const view = render(StatsPage);
    const [rp, eur] = rateInputs(view);
    await fireEvent.input(rp, { target: { value: '1,380' } });
    await fireEvent.input(eur, { target: { value: '4.99' } });
    expect(appStore.rate).toEqual({ rp: 1380, eur: 4.99 });
    const stored = localStorage.getItem('rpRate');

    languageStore.lang = 'de';
    flushSync();
    expect([rp.value, eur.value]).toEqual(['1380', '4,99']);
    expect(appStore.rate).toEqual({ rp: 1380, eur: 4.99 });
    expect(localStorage.getItem('rpRate')).toBe(stored);
    expect(total(view)).toMatch(/Gesamt: 175\.995 RP ≈ 636,39 €$/);

    // Typed in German, shown in English.
    await fireEvent.input(rp, { target: { value: '2.800' } });
    expect(appStore.rate).toEqual({ rp: 2800, eur: 4.99 });
    languageStore.lang = 'en';
    flushSync();
    expect([rp.value, eur.value]).toEqual(['2800', '4.99']);
    expect(appStore.rate).toEqual({ rp: 2800, eur: 4.99 });
  });

  // A refused entry keeps the rate and says why, in the UI language, until the field holds a
  // number again; a language switch neither reads it again nor drops the mark.
  test.each([
    { lang: 'de', field: 'RP', typed: '1380,5', de: 'Nur ganze RP, z. B. 1380.', en: 'Whole RP only, e.g. 1380.' },
    { lang: 'en', field: 'RP', typed: '1.380', de: 'Nur ganze RP, z. B. 1380.', en: 'Whole RP only, e.g. 1380.' },
    { lang: 'en', field: 'RP', typed: '0', de: 'Mindestens 1 RP.', en: 'At least 1 RP.' },
    { lang: 'de', field: 'RP', typed: '', de: 'Trag die RP als ganze Zahl ein.', en: 'Enter the RP as a whole number.' },
    {
      lang: 'de',
      field: 'RP',
      typed: 'viel',
      de: 'Keine Zahl: trag die RP als ganze Zahl ein, z. B. 1380.',
      en: 'Not a number: enter the RP as a whole number, e.g. 1380.',
    },
    { lang: 'en', field: '€', typed: '', de: 'Trag den Preis in Euro ein.', en: 'Enter the price in euros.' },
    { lang: 'de', field: '€', typed: '0,00', de: 'Der Preis muss über 0 € liegen.', en: 'The price must be more than €0.' },
    {
      lang: 'en',
      field: '€',
      typed: 'ten',
      de: 'Kein Betrag: trag den Preis z. B. als 10,99 ein.',
      en: 'Not an amount: enter the price as e.g. 10.99.',
    },
  ])('$lang: "$typed" in the $field field is refused and says why', async ({ lang, field, typed, ...reason }) => {
    const typedIn = lang as 'de' | 'en';
    const other = typedIn === 'de' ? 'en' : 'de';
    languageStore.lang = typedIn;
    const view = render(StatsPage);
    const input = view.getByRole('textbox', { name: field }) as HTMLInputElement;
    const stored = localStorage.getItem('rpRate');
    const why = () => {
      const id = input.getAttribute('aria-describedby');
      expect(input.getAttribute('aria-errormessage')).toBe(id);
      return id ? plain(view.container.querySelector(`#${id}`)?.textContent) : null;
    };
    expect(input.getAttribute('aria-invalid')).toBeNull();
    expect(why()).toBeNull();

    await fireEvent.input(input, { target: { value: typed } });
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(why()).toBe(reason[typedIn]);
    expect(appStore.rate).toEqual(DEFAULT_RATE);
    expect(localStorage.getItem('rpRate')).toBe(stored);

    languageStore.lang = other;
    flushSync();
    expect(input.value).toBe(typed);
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(why()).toBe(reason[other]);
    expect(appStore.rate).toEqual(DEFAULT_RATE);

    await fireEvent.input(input, { target: { value: '2' } });
    expect(input.getAttribute('aria-invalid')).toBeNull();
    expect(why()).toBeNull();
    expect(view.container.querySelector('.refused')).toBeNull();
    expect(appStore.rate).toEqual(field === 'RP' ? { rp: 2, eur: 10.99 } : { rp: 1380, eur: 2 });
  });

  test('"4,99" in German sets every euro figure', async () => {
    const view = render(StatsPage);
    await fireEvent.input(rateInputs(view)[1], { target: { value: '4,99' } });
    expect(total(view)).toMatch(/Gesamt: 175\.995 RP ≈ 636,39 €$/);
  });

  test('the most expensive skins are numbered 1 to 10', () => {
    const view = render(StatsPage);
    const items = [...view.container.querySelectorAll('.blocks > section')[3]!.querySelectorAll('li')];
    expect(items.map((li) => plain(li.textContent).split(' ')[0])).toEqual(['1.', '2.', '3.', '4.', '5.', '6.', '7.', '8.', '9.', '10.']);
  });

  test('the seven blocks of the typical account, in order, with their texts', () => {
    const view = render(StatsPage);
    const c = view.container;
    expect([...c.querySelectorAll('h3')].map((h) => h.textContent)).toEqual([
      'Verteilung nach Rarity',
      'Meiste Skins pro Champion',
      'Wert pro Champion',
      'Teuerste Skins',
      'Mythic & Prestige',
      'Champions ohne Skins (68)',
      'Erhaltene Skins pro Jahr',
      'Umrechnung in Euro',
    ]);
    const blocks = c.querySelectorAll('.blocks > section');
    const rows = (i: number) => [...blocks[i]!.querySelectorAll('.bar-row')].map((r) => plain(r.textContent));
    expect(rows(0)).toEqual(['Ultimate 2', 'Mythic 9', 'Legendary 4', 'Epic 26', 'Rare 1', 'Standard 18']);
    expect(rows(1).slice(0, 3)).toEqual(['Zyra 4', 'Elise 2', 'Miss Fortune 2']);
    expect(rows(2).slice(0, 3)).toEqual(['Zyra 5.440 RP', 'Samira 3.250 RP', 'Seraphine 3.250 RP']);
    const fill = blocks[0]!.querySelectorAll<HTMLElement>('.fill');
    expect([...fill].map((f) => Math.round(parseFloat(f.style.width) * 10) / 10)).toEqual([7.7, 34.6, 15.4, 100, 3.8, 69.2]);
    const priciest = [...blocks[3]!.querySelectorAll('li')];
    expect(plain(priciest[0]!.textContent)).toBe('1. Samira Soul Fighter 3.250 RP');
    expect(priciest[0]!.querySelector('.price')).toHaveAttribute('title', 'Shop-Preis');
    expect([...blocks[4]!.querySelectorAll('.tag')].slice(0, 2).map((t) => plain(t.textContent))).toEqual(['Mythic· 125 ME', 'Mythic']);
    expect([...blocks[6]!.querySelectorAll('.year')].map((y) => plain(y.textContent))).toEqual([
      '1 2016',
      '3 2017',
      '6 2018',
      '3 2019',
      '7 2020',
      '6 2021',
      '4 2022',
      '13 2023',
      '17 2024',
    ]);
  });

  test('a skin name opens its detail with the tile art', async () => {
    const view = render(StatsPage);
    await fireEvent.click(view.getByRole('button', { name: 'Samira Soul Fighter' }));
    expect(appStore.detail?.key).toBe('s360030');
    expect(appStore.detail?.image).toContain('/champion-tiles/360/360030.jpg');
  });

  test('without a collection: headings, the hints, 0 champions and a total of 0', () => {
    appStore.raw = null;
    const view = render(StatsPage);
    const c = view.container;
    expect(c.querySelectorAll('.bar-row, li, .year')).toHaveLength(0);
    expect([...c.querySelectorAll('.blocks .hint')].map((h) => h.textContent)).toEqual([
      'Skins und Chromas, ohne Mythic/Prestige.',
      'Keine Mythic-, Prestige- oder Exalted-Skins im Besitz.',
      'Nicht für RP erhältlich, deshalb nicht im RP-Gesamtwert.',
      'Jeder deiner Champions hat mindestens einen Skin.',
    ]);
    expect(c.querySelectorAll('h3')[5]).toHaveTextContent('Champions ohne Skins (0)');
    expect(total(view)).toMatch(/Gesamt: 0 RP ≈ 0,00 €$/);
  });
});
