import { afterEach, describe, expect, test, vi } from 'vitest';
import { emit, emitTo, invoke, listen, once, typedEvent, type Event, type EventHandle } from './bridge';
import { FakeBridge, installBridge, removeBridge } from '../test/fake-bridge';

afterEach(removeBridge);

describe('invoke', () => {
  test('passes command, arguments and options through and resolves with the value', async () => {
    const b = installBridge(new FakeBridge({ add: (a) => ({ sum: Number(a.x) + Number(a.y) }) }));
    await expect(invoke('add', { x: 2, y: 3 }, { headers: { a: 'b' } })).resolves.toEqual({ sum: 5 });
    expect(b.calls).toEqual([{ cmd: 'add', args: { x: 2, y: 3 }, options: { headers: { a: 'b' } } }]);
  });

  test('sends an empty argument object when none is given', async () => {
    const b = installBridge(new FakeBridge({ ping: () => null }));
    await invoke('ping');
    expect(b.calls[0]!.args).toEqual({});
  });

  test('rejects with the bare error text, not an Error object', async () => {
    installBridge(
      new FakeBridge({
        fail: () => {
          throw 'LCU antwortet mit HTTP 404 auf /x';
        },
      }),
    );
    const err = await invoke('fail').catch((e: unknown) => e);
    expect(err).toBe('LCU antwortet mit HTTP 404 auf /x');
  });

  test('rejects with a text when the bridge is missing or throws synchronously', async () => {
    await expect(invoke('app_info')).rejects.toBeTypeOf('string');
    const b = new FakeBridge();
    b.invoke = () => {
      throw 'broken';
    };
    installBridge(b);
    await expect(invoke('app_info')).rejects.toBe('broken');
  });
});

describe('listen', () => {
  test('delivers events, then unlisten ends the page and the platform side once', async () => {
    const b = installBridge(new FakeBridge());
    const seen: Event<number>[] = [];
    const unlisten = await listen<number>('status-changed', (e) => seen.push(e));

    const [listenCall] = b.callsOf('plugin:event|listen');
    expect(listenCall!.args).toEqual({ event: 'status-changed', target: { kind: 'Any' }, handler: expect.any(Number) });
    const [eventId] = [...b.subscriptions.keys()];

    b.deliver('status-changed', 1);
    b.deliver('other-event', 99);
    b.deliver('status-changed', 2);
    expect(seen.map((e) => e.payload)).toEqual([1, 2]);
    expect(seen[0]).toEqual({ event: 'status-changed', id: eventId, payload: 1 });

    await unlisten();
    await unlisten();
    expect(b.callsOf('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'status-changed', eventId }]);
    expect(b.callbacks.size).toBe(0);

    // A late delivery through a callback id the page still knew is dropped as well.
    b.runCallback(Number(listenCall!.args.handler), { event: 'status-changed', id: eventId, payload: 3 });
    expect(seen).toHaveLength(2);
  });

  test('a refused subscription leaves no page callback behind and rejects with the text', async () => {
    const b = new FakeBridge();
    const real = b.invoke.bind(b);
    b.invoke = (cmd, args, options) => (cmd === 'plugin:event|listen' ? Promise.reject('not allowed') : real(cmd, args, options));
    installBridge(b);
    await expect(listen('status-changed', () => {})).rejects.toBe('not allowed');
    expect(b.callbacks.size).toBe(0);
  });

  test('unlisten never rejects, even when the platform refuses', async () => {
    const b = installBridge(new FakeBridge());
    const unlisten = await listen('x', () => {});
    const real = b.invoke.bind(b);
    b.invoke = (cmd, args, options) => (cmd === 'plugin:event|unlisten' ? Promise.reject('gone') : real(cmd, args, options));
    await expect(unlisten()).resolves.toBeUndefined();
    expect(b.callbacks.size).toBe(0);
  });
});

describe('once', () => {
  test('the subscription is gone before the handler runs, and later events are dropped', async () => {
    const b = installBridge(new FakeBridge());
    const seen: unknown[] = [];
    let callbacksDuringHandler = -1;
    await once('dump-progress', (e) => {
      callbacksDuringHandler = b.callbacks.size;
      seen.push(e.payload);
    });
    b.deliver('dump-progress', { done: 1, total: 2 });
    b.deliver('dump-progress', { done: 2, total: 2 });
    await Promise.resolve();

    expect(seen).toEqual([{ done: 1, total: 2 }]);
    expect(callbacksDuringHandler).toBe(0);
    expect(b.callsOf('plugin:event|unlisten')).toHaveLength(1);
    expect(b.subscriptions.size).toBe(0);
  });

  test('an event that arrives before the subscription id is known still ends the subscription', async () => {
    const b = new FakeBridge();
    const real = b.invoke.bind(b);
    // The program delivers an event while the listen answer is still on its way.
    b.invoke = async (cmd, args, options) => {
      const answer = await real(cmd, args, options);
      if (cmd === 'plugin:event|listen') b.deliver(String(args!.event), 'early');
      return answer;
    };
    installBridge(b);
    const handler = vi.fn();
    await once('status-changed', handler);
    b.deliver('status-changed', 'late');
    await Promise.resolve();

    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0]![0].payload).toBe('early');
    expect(b.subscriptions.size).toBe(0);
  });
});

describe('emit and emitTo', () => {
  test.each([
    {
      what: 'emit',
      run: () => emit('dump-progress', { done: 1 }),
      cmd: 'plugin:event|emit',
      args: { event: 'dump-progress', payload: { done: 1 } },
    },
    {
      what: 'emitTo a label',
      run: () => emitTo('main', 'dump-progress', 5),
      cmd: 'plugin:event|emit_to',
      args: { target: { kind: 'AnyLabel', label: 'main' }, event: 'dump-progress', payload: 5 },
    },
    {
      what: 'emitTo a descriptor',
      run: () => emitTo({ kind: 'Window', label: 'main' }, 'dump-progress', 5),
      cmd: 'plugin:event|emit_to',
      args: { target: { kind: 'Window', label: 'main' }, event: 'dump-progress', payload: 5 },
    },
  ])('$what', async ({ run, cmd, args }) => {
    const b = installBridge(new FakeBridge({ [cmd]: () => null }));
    await run();
    expect(b.calls).toEqual([{ cmd, args }]);
  });
});

describe('typedEvent', () => {
  test('called with a handle, performs the operations through that handle with its own name', async () => {
    const handle: EventHandle = {
      listen: vi.fn(async () => async () => {}),
      once: vi.fn(async () => async () => {}),
      emit: vi.fn(async () => {}),
      emitTo: vi.fn(async () => {}),
    };
    const ev = typedEvent<number>('status-changed');
    const h = () => {};
    await ev(handle).listen(h);
    await ev(handle).once(h);
    await ev(handle).emit(7);
    await ev(handle).emitTo('main', 8);
    expect(handle.listen).toHaveBeenCalledWith('status-changed', h);
    expect(handle.once).toHaveBeenCalledWith('status-changed', h);
    expect(handle.emit).toHaveBeenCalledWith('status-changed', 7);
    expect(handle.emitTo).toHaveBeenCalledWith('main', 'status-changed', 8);
  });
});
