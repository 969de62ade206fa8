// The texts stand below the rest of the page: the stores, lists and components read the
// dictionaries, `translate`, the formatters and the item tables from here, and nothing here reads
// from them, so that no change there can reach back into the texts in a circle.

import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from 'vitest';

const here = path.dirname(fileURLToPath(import.meta.url));

/** Every module a source names: `from '…'`, `import '…'` and `import('…')`. */
function specifiers(source: string): string[] {
  return [...source.matchAll(/\bfrom\s*['"]([^'"]+)['"]|\bimport\s*\(?\s*['"]([^'"]+)['"]/g)].map((m) => (m[1] ?? m[2])!);
}

test('no file of text/ imports from outside it but packages', () => {
  const outside: string[] = [];
  for (const name of readdirSync(here)) {
    for (const spec of specifiers(readFileSync(path.join(here, name), 'utf8'))) {
      if (!spec.startsWith('.')) continue;
      if (path.dirname(path.resolve(here, spec)) !== here) outside.push(`${name}: ${spec}`);
    }
  }
  expect(outside).toEqual([]);
});
