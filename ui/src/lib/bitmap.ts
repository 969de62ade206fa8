/**
 * A picture drawn once by `draw` into a `width` x `height` 2D context, as a PNG data address that
 * is already decoded when it is returned, so a rule that shows it never paints a frame without it.
 * Null where nothing can draw (no `OffscreenCanvas`, as in jsdom) or `draw` declines.
 */
export async function drawnBitmap(
  width: number,
  height: number,
  draw: (g: OffscreenCanvasRenderingContext2D) => boolean,
): Promise<string | null> {
  if (typeof OffscreenCanvas === 'undefined' || typeof FileReader === 'undefined') return null;
  const canvas = new OffscreenCanvas(width, height);
  const g = canvas.getContext('2d');
  if (!g || !draw(g)) return null;
  try {
    const blob = await canvas.convertToBlob({ type: 'image/png' });
    const data = await new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
    const image = new Image();
    image.src = data;
    await image.decode();
    return data;
  } catch {
    return null;
  }
}
