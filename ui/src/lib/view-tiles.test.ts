import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { afterEach, expect, test } from 'vitest';
import { appStore } from './app.svelte';
import type { Collection } from './bindings';
import { keptModel } from './view-tiles.svelte';
import { collection, skin } from '../test/fixtures';

// The collector, for telling whether anything still holds an object.
setFlagsFromString('--expose-gc');
const collectGarbage = runInNewContext('gc') as () => void;

afterEach(() => {
  appStore.raw = null;
  appStore.setOwnership('owned');
});

test('a view reads the same model until the collection or the ownership switch changes', () => {
  let made = 0;
  const modelOf = keptModel((c, shows) => ({ n: ++made, skins: (c?.skins ?? []).filter((s) => shows(s.owned)) }));
  const first = collection({ skins: [skin(), skin({ skinId: 2, owned: false })] });
  appStore.raw = first;
  const model = modelOf();
  expect(modelOf()).toBe(model);
  expect(model.skins).toHaveLength(1);

  appStore.setOwnership('all');
  const all = modelOf();
  expect(all).not.toBe(model);
  expect(all.skins).toHaveLength(2);
  expect(modelOf()).toBe(all);

  appStore.raw = collection({ skins: [skin()] });
  expect(modelOf().skins).toHaveLength(1);
  appStore.raw = null;
  const none = modelOf();
  expect(none.skins).toEqual([]);
  expect(modelOf()).toBe(none);
  expect(made).toBe(4);
});

test('a view that is not shown does not hold the collection a sync has replaced', async () => {
  const modelOf = keptModel((c) => ({ skins: c?.skins ?? [] }));
  let old: Collection | null = collection({ skins: [skin()] });
  const oldRef = new WeakRef(old);
  appStore.raw = old;
  expect(modelOf().skins).toBe(old.skins);
  old = null;

  // The sync's answer replaces the collection while another view is shown: this one's model is
  // not asked for again.
  const next = collection({ skins: [skin({ skinId: 7 })] });
  appStore.raw = next;
  expect(appStore.collection).toBe(next);
  await new Promise((r) => setTimeout(r, 0));
  collectGarbage();
  expect(oldRef.deref()).toBeUndefined();
  expect(modelOf().skins).toBe(next.skins);
});
