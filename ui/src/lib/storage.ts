// Guarded access to the web view's local storage. The page must work, on defaults, when storage is
// missing or throws (private modes, quota, a broken profile): reads then give null, writes are
// skipped.

export function readStored(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // Nothing is kept; the state in memory has changed all the same.
  }
}
