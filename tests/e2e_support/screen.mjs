// Pictures of the X screen as the user sees it (Node 20, no packages). WebKitWebDriver's own
// screenshot can hang for minutes once the page's scroll area has moved away from the top, so the
// picture is read from the X server instead: through `xwd -root` where it is installed, else from
// the framebuffer file of an Xvfb started with `-fbdir DIR` (the file DIR/Xvfb_screen0, named in
// LT_SCREEN_XWD). Both are in the X window dump format, which is turned into a PNG here.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { crc32, deflateSync } from 'node:zlib';

/** The screen as an X window dump, or null when there is no way to read it. */
function screenDump() {
  try {
    return execFileSync('xwd', ['-root', '-silent', '-display', process.env.DISPLAY ?? ''], { maxBuffer: 1 << 28 });
  } catch (e) {
    if (e.code !== 'ENOENT') throw e;
  }
  const file = process.env.LT_SCREEN_XWD;
  return file && existsSync(file) ? readFileSync(file) : null;
}

/** Width, height and 8-bit RGB samples of a true-colour ZPixmap dump, cut to `rect` if given. */
function decode(dump, rect) {
  const field = (i) => dump.readUInt32BE(i * 4);
  const [headerSize, format, width, height] = [field(0), field(2), field(4), field(5)];
  const [byteOrder, bitsPerPixel, bytesPerLine, ncolors] = [field(7), field(11), field(12), field(19)];
  const masks = [field(14), field(15), field(16)];
  if (format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24))
    throw new Error(`unsupported screen dump: format ${format}, ${bitsPerPixel} bits`);
  const data = headerSize + ncolors * 12;
  const x0 = Math.max(0, Math.round(rect?.x ?? 0));
  const y0 = Math.max(0, Math.round(rect?.y ?? 0));
  const w = Math.min(width - x0, Math.round(rect?.width ?? width));
  const h = Math.min(height - y0, Math.round(rect?.height ?? height));
  const bytes = bitsPerPixel / 8;
  const shifts = masks.map((m) => 31 - Math.clz32(m & -m));
  const rgb = Buffer.alloc(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const at = data + (y0 + y) * bytesPerLine + (x0 + x) * bytes;
      let pixel = 0;
      for (let b = 0; b < bytes; b++) pixel |= dump[at + (byteOrder === 0 ? b : bytes - 1 - b)] << (8 * b);
      for (let c = 0; c < 3; c++) rgb[(y * w + x) * 3 + c] = ((pixel & masks[c]) >>> shifts[c]) & 0xff;
    }
  }
  return { width: w, height: h, rgb };
}

function png({ width, height, rgb }) {
  const chunk = (type, body) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    const typed = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([len, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, no interlacing
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/**
 * The part `rect` ({x, y, width, height}) of the screen as {width, height, rgb} (8-bit RGB
 * samples, rows from the top), or null when the screen cannot be read.
 */
export function screenPixels(rect) {
  const dump = screenDump();
  return dump ? decode(dump, rect) : null;
}

/** Writes the part `rect` ({x, y, width, height}) of the screen to `file` as a PNG; false when the screen cannot be read. */
export function screenToPng(file, rect) {
  const dump = screenDump();
  if (!dump) return false;
  writeFileSync(file, png(decode(dump, rect)));
  return true;
}
