import { drawnBitmap } from './bitmap';

/**
 * The art a card shows while it has no image: a glow in the card's rarity colour, a little above
 * the middle, over a dark diagonal ground. Painted by the engine as two gradient layers, a screen
 * of placeholders cost about 2 ms more in every scroll frame on software rendering (the scroll
 * area repaints as a whole without accelerated compositing) than one plain bitmap per placeholder.
 * So both layers are drawn once per colour and card shape into a small bitmap that each
 * placeholder stretches over itself, without filtering: neighbouring pixels of so smooth a glow
 * differ by a colour level or two, and a filtered stretch of every placeholder cost another 2 ms
 * of every scroll frame, a fifteenth of the web process's work in a scroll. Both gradients are
 * given in fractions of the box, so a bitmap of the box's aspect ratio has their shape at every
 * size.
 */
export const PLACEHOLDER = {
  /** The ground's colours from its start to its end, along the angle in degrees (CSS's). */
  ground: ['#0d1c26', '#050e15'] as const,
  groundAngle: 135,
  /** Centre of the glow, a circle through the farthest corner, in fractions of the box. */
  glowAt: [0.5, 0.45] as const,
  /** Where the glow has faded out, in fractions of that circle's radius. */
  glowEnd: 0.7,
  /** The glow's colour: this share of the rarity colour mixed with the tint. */
  glowShare: 0.35,
  glowTint: '#d4ad6226',
};

/** Pixels of a bitmap's width; a gradient this smooth needs no more to stay within a colour level. */
export const PLACEHOLDER_BITMAP_WIDTH = 128;

/** The placeholder as CSS gradients for a rarity colour (a CSS colour; none is transparent). */
export function placeholderGradient(rarity: string | null): string {
  const [x, y] = PLACEHOLDER.glowAt;
  const share = PLACEHOLDER.glowShare * 100;
  const glow = `color-mix(in srgb, ${rarity ?? 'transparent'} ${share}%, ${PLACEHOLDER.glowTint})`;
  return (
    `radial-gradient(circle at ${x * 100}% ${y * 100}%, ${glow}, transparent ${PLACEHOLDER.glowEnd * 100}%), ` +
    `linear-gradient(${PLACEHOLDER.groundAngle}deg, ${PLACEHOLDER.ground[0]}, ${PLACEHOLDER.ground[1]})`
  );
}

interface Rgba {
  r: number;
  g: number;
  b: number;
  a: number;
}

function parseHex(colour: string): Rgba | null {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})?$/i.exec(colour);
  if (!m) return null;
  const [r, g, b] = [m[1]!, m[2]!, m[3]!].map((h) => parseInt(h, 16));
  return { r: r!, g: g!, b: b!, a: m[4] ? parseInt(m[4], 16) / 255 : 1 };
}

/**
 * The glow's colour as CSS mixes it (`color-mix` in sRGB mixes premultiplied colours), for a rarity
 * colour written as #rrggbb or none; null for any other colour, which only CSS can read.
 */
export function glowColour(rarity: string | null): Rgba | null {
  const tint = parseHex(PLACEHOLDER.glowTint)!;
  const own = rarity === null ? { r: 0, g: 0, b: 0, a: 0 } : parseHex(rarity);
  if (!own) return null;
  const p = PLACEHOLDER.glowShare;
  const a = p * own.a + (1 - p) * tint.a;
  const mix = (x: number, y: number) => (p * x * own.a + (1 - p) * y * tint.a) / a;
  return { r: mix(own.r, tint.r), g: mix(own.g, tint.g), b: mix(own.b, tint.b), a };
}

const css = ({ r, g, b, a }: Rgba) => `rgba(${r}, ${g}, ${b}, ${a})`;

/**
 * Draws the placeholder of a rarity colour into a 2D context of `width` x `height` as CSS draws
 * `placeholderGradient()` over a box of that size; false for a colour it cannot mix.
 */
export function drawPlaceholder(g: OffscreenCanvasRenderingContext2D, width: number, height: number, rarity: string | null): boolean {
  const glow = glowColour(rarity);
  if (!glow) return false;
  // CSS's gradient line for an angle runs through the centre, as long as the box's corners need.
  const angle = (PLACEHOLDER.groundAngle * Math.PI) / 180;
  const [dx, dy] = [Math.sin(angle), -Math.cos(angle)];
  const half = (Math.abs(width * dx) + Math.abs(height * dy)) / 2;
  const ground = g.createLinearGradient(width / 2 - dx * half, height / 2 - dy * half, width / 2 + dx * half, height / 2 + dy * half);
  ground.addColorStop(0, PLACEHOLDER.ground[0]);
  ground.addColorStop(1, PLACEHOLDER.ground[1]);
  g.fillStyle = ground;
  g.fillRect(0, 0, width, height);
  const cx = PLACEHOLDER.glowAt[0] * width;
  const cy = PLACEHOLDER.glowAt[1] * height;
  const radius = Math.hypot(Math.max(cx, width - cx), Math.max(cy, height - cy)) * PLACEHOLDER.glowEnd;
  const shine = g.createRadialGradient(cx, cy, 0, cx, cy, radius);
  // CSS fades to transparent in premultiplied colours: the same colour with no alpha, not black.
  shine.addColorStop(0, css(glow));
  shine.addColorStop(1, css({ ...glow, a: 0 }));
  g.fillStyle = shine;
  g.fillRect(0, 0, width, height);
  return true;
}

// One rule per colour and aspect ratio, each in a style element of its own: the bitmap is parsed
// once and every placeholder of that pair shares it. A style element added after the others only
// has the engine restyle the elements its rule matches; text added to one already there has it read
// the whole sheet again and restyle the whole page, which made the frame of a scroll that met a new
// rarity colour a third longer than the others.
const artOf = new Map<string, string>();

/** The attribute that marks the style elements holding the placeholders' bitmaps. */
export const PLACEHOLDER_SHEET_ATTRIBUTE = 'data-placeholder-art';

/**
 * The value for a placeholder's `data-art` attribute: names the bitmap of this rarity colour and
 * aspect ratio (width / height). The first call for a pair draws the bitmap in the background and
 * adds its rule once it is decoded; until then, and where nothing can draw it, the placeholder's
 * own rule paints the gradients themselves.
 */
export function placeholderArt(rarity: string | null, aspect: number, doc: Document = document): string {
  const key = `${aspect} ${rarity ?? ''}`;
  let art = artOf.get(key);
  if (!art) {
    art = String(artOf.size);
    artOf.set(key, art);
    void bake(art, rarity, aspect, doc);
  }
  return art;
}

async function bake(art: string, rarity: string | null, aspect: number, doc: Document): Promise<void> {
  const width = PLACEHOLDER_BITMAP_WIDTH;
  const height = Math.max(1, Math.round(width / aspect));
  const data = await drawnBitmap(width, height, (g) => drawPlaceholder(g, width, height, rarity));
  // Without it the gradients stay.
  if (!data) return;
  const sheet = doc.createElement('style');
  sheet.setAttribute(PLACEHOLDER_SHEET_ATTRIBUTE, art);
  // The root element in the selector outweighs the placeholder's own rule wherever that stands.
  sheet.textContent = `html .placeholder[data-art="${art}"] { background: url(${data}) 0 0 / 100% 100% no-repeat; image-rendering: pixelated; }`;
  doc.head.append(sheet);
}
