// The display model: every item the page shows as a card or in the detail dialog is first turned
// into one `Tile`. Texts come from `translate`, so tiles made again after a language switch read
// in the new language.

import type { Cosmetic, OwnedIcon, OwnedSkin, Price } from './bindings';
import { formatEur, formatPrice } from '../text/format';
import { profileIconUrl, rarityInfo, SPECIAL_LABELS } from '../text/items';
import { singularLabel, sourceLabel, translate } from '../text/translate';

export interface Tile {
  /** Unique within one list: "s"+skinId, "i"+iconId, "c"+category+itemId. */
  key: string;
  title: string;
  /** The kind line, such as "Skin · Epic". */
  kind: string;
  image: string | null;
  /** The image of the detail dialog. */
  largeImage: string | null;
  rarityColor: string | null;
  rarityLabel: string | null;
  legacy: boolean;
  /** Chroma swatches. */
  colors: string[];
  /** Icon-like art, drawn as a framed square. */
  framed: boolean;
  /** When the player got the item. */
  date: string | null;
  owned: boolean;
  price: Price | null;
  special: string | null;
}

/** Separator of the parts of a kind line or title: blank, middle dot, blank. */
export const DOT = ' · ';

/**
 * A chroma's name ending in its colour in parentheses reads "name · colour": the group must be
 * the end of the name (white space around it allowed), not empty and without ")".
 */
export function chromaTitle(name: string): string {
  return name.replace(/\s*\(([^)]+)\)\s*$/, (_, inner: string) => `${DOT}${inner}`);
}

/**
 * A skin or chroma. Mode "loadscreen" prefers the portrait load-screen art and falls back to the
 * tile art, never to the splash.
 */
export function skinTile(skin: OwnedSkin, mode: 'tile' | 'loadscreen' = 'tile'): Tile {
  const info = rarityInfo(skin.rarity);
  const noRarity = skin.rarity === 'noRarity';
  let image: string | null;
  let largeImage: string | null;
  let kind: string;
  if (skin.isChroma) {
    image = skin.tileUrl || skin.splashUrl || null;
    largeImage = skin.tileUrl || skin.splashUrl || null;
    kind = translate('kind.chroma');
  } else {
    image = (mode === 'loadscreen' ? skin.loadScreenUrl || skin.tileUrl : skin.tileUrl || skin.splashUrl) || null;
    largeImage = skin.splashUrl || image;
    kind = noRarity ? translate('kind.skin') : `${translate('kind.skin')}${DOT}${info.label}`;
  }
  return {
    key: `s${skin.skinId}`,
    title: skin.isChroma ? chromaTitle(skin.name) : skin.name,
    kind,
    image,
    largeImage,
    rarityColor: skin.isChroma || noRarity ? null : info.color,
    rarityLabel: noRarity ? null : info.label,
    legacy: skin.isLegacy,
    colors: skin.chromaColors,
    framed: false,
    date: skin.purchaseDate,
    owned: skin.owned,
    price: skin.price,
    special: skin.special,
  };
}

export function iconTile(icon: OwnedIcon): Tile {
  const url = profileIconUrl(icon.iconId);
  return {
    key: `i${icon.iconId}`,
    title: icon.title,
    kind: translate('kind.icon'),
    image: url,
    largeImage: url,
    rarityColor: null,
    rarityLabel: null,
    legacy: false,
    colors: [],
    framed: true,
    date: icon.purchaseDate,
    owned: icon.owned,
    price: icon.price,
    special: null,
  };
}

export function cosmeticTile(cosmetic: Cosmetic): Tile {
  const info = cosmetic.rarity ? rarityInfo(cosmetic.rarity) : null;
  const word = singularLabel(cosmetic.category);
  return {
    key: `c${cosmetic.category}${cosmetic.itemId}`,
    title: cosmetic.name,
    kind: info ? `${word}${DOT}${info.label}` : word,
    image: cosmetic.imageUrl,
    largeImage: cosmetic.imageUrl,
    rarityColor: info?.color ?? null,
    rarityLabel: info?.label ?? null,
    legacy: false,
    colors: [],
    framed: true,
    date: cosmetic.purchaseDate,
    owned: cosmetic.owned,
    price: cosmetic.price,
    special: null,
  };
}

/** A card's kind text: a priced skin with a rarity shows the rarity label alone beside its price. */
export function cardKind(tile: Tile): string {
  const skinPrefix = `${translate('kind.skin')}${DOT}`;
  return tile.price && tile.kind.startsWith(skinPrefix) ? (tile.rarityLabel ?? tile.kind) : tile.kind;
}

export interface PriceBadge {
  text: string;
  style: 'special' | 'estimate' | 'plain';
  tooltip: string;
}

/** The price badge of a card; a special skin without a price has none. */
export function priceBadge(tile: Tile): PriceBadge | null {
  if (!tile.price) return null;
  if (tile.special) return { text: formatPrice(tile.price), style: 'special', tooltip: SPECIAL_LABELS[tile.special] ?? tile.special };
  const estimate = tile.price.source === 'ESTIMATE';
  return {
    text: formatPrice(tile.price),
    style: estimate ? 'estimate' : 'plain',
    tooltip: translate(estimate ? 'price.estimate' : 'price.shop'),
  };
}

export interface DetailValue {
  /** The price, or a text standing in for it. */
  main: string;
  /** The euro amount after " ≈ ", only for RP prices. */
  eur: string | null;
  /** True when `main` is a text instead of a price (shown dim and italic). */
  pending: boolean;
  /** The small line below. */
  small: string;
}

/** The value of the detail dialog: the price with its source, or why there is none. */
export function detailValue(tile: Tile, eurPerRp: number): DetailValue {
  const label = tile.special ? (SPECIAL_LABELS[tile.special] ?? tile.special) : null;
  if (tile.price) {
    const separately = label ? `· ${translate('detail.countsSeparately', { kind: label })}` : '';
    return {
      main: formatPrice(tile.price),
      eur: tile.price.currency === 'RP' ? formatEur(tile.price.amount, eurPerRp) : null,
      pending: false,
      small: `${sourceLabel(tile.price.source)}${separately}`,
    };
  }
  if (label) {
    return { main: translate('detail.notForRp', { kind: label }), eur: null, pending: true, small: translate('detail.listedSeparately') };
  }
  return { main: translate('detail.noPrice'), eur: null, pending: true, small: translate('detail.noPriceHint') };
}
