import { drawnBitmap } from './bitmap';

/**
 * The page's backdrop: a radial gradient, lighter a little above the middle, behind everything.
 * Painted by the engine as a gradient, it was computed again for every pixel of the window in
 * every frame of a scroll (the scroll area repaints as a whole without accelerated compositing),
 * a sixth of a frame on software rendering. Drawn once into a small bitmap that the page stretches
 * over the window without filtering (the root's `image-rendering`), it costs a plain copy of
 * pixels per frame. The gradient's ellipse is given in fractions of the window, so the stretched
 * bitmap has its shape at every window size.
 */
export const BACKDROP = {
  /** Centre of the ellipse, in fractions of the window's width and height. */
  at: [0.47, 0.4] as const,
  /** Colours at fractions of the way from the centre to the farthest corner. */
  stops: [
    [0, '#0b1922'],
    [0.62, '#030e15'],
    [1, '#020a10'],
  ] as const,
};

/** Pixels of the bitmap; a gradient this smooth needs no more to stay within a colour level. */
export const BACKDROP_BITMAP = { width: 320, height: 200 };

/** The backdrop as a CSS gradient, as the page's rule paints it before the bitmap stands. */
export function backdropGradient(): string {
  const [x, y] = BACKDROP.at;
  const stops = BACKDROP.stops.map(([at, color]) => `${color} ${at * 100}%`).join(', ');
  return `radial-gradient(ellipse at ${x * 100}% ${y * 100}%, ${stops})`;
}

/**
 * Draws the backdrop into a 2D context of `width` x `height` as CSS draws `backdropGradient()`
 * over a box of that size (an ellipse through the farthest corner, shaped as the one through the
 * farthest sides).
 */
export function drawBackdrop(g: OffscreenCanvasRenderingContext2D, width: number, height: number): void {
  const cx = BACKDROP.at[0] * width;
  const cy = BACKDROP.at[1] * height;
  const sideX = Math.max(cx, width - cx);
  const sideY = Math.max(cy, height - cy);
  // The farthest-side ellipse scaled by √2 passes through the farthest corner.
  const rx = sideX * Math.SQRT2;
  const ry = sideY * Math.SQRT2;
  const gradient = g.createRadialGradient(0, 0, 0, 0, 0, rx);
  for (const [at, color] of BACKDROP.stops) gradient.addColorStop(at, color);
  g.setTransform(1, 0, 0, ry / rx, cx, cy);
  g.fillStyle = gradient;
  g.fillRect(-cx, (-cy * rx) / ry, width, (height * rx) / ry);
}

/**
 * Sets the page's backdrop (the `--backdrop` property the body's background reads) to the bitmap
 * once it is decoded. Until then, and where nothing can draw it, the page's rule paints the
 * gradient itself (the same as `backdropGradient()`).
 */
export function paintBackdrop(doc: Document = document): void {
  const { width, height } = BACKDROP_BITMAP;
  void drawnBitmap(width, height, (g) => {
    drawBackdrop(g, width, height);
    return true;
  }).then((data) => {
    if (data) doc.documentElement.style.setProperty('--backdrop', `url(${data})`);
  });
}
