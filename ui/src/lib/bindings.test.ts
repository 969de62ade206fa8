import { afterEach, describe, expect, test } from 'vitest';
import { commands, events } from './bindings';
import { FakeBridge, installBridge, removeBridge } from '../test/fake-bridge';

afterEach(removeBridge);

type Method = keyof typeof commands;
type AnyMethod = (...args: unknown[]) => Promise<unknown>;

// The bindings are generated from the back end's commands (a check of the back-end build keeps
// them equal): each is named after its command in lower camel case, takes the command's arguments
// in order and then the options.
const METHODS = Object.keys(commands) as Method[];
const commandOf = (method: string) => method.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
const argumentsOf = (method: Method) => Array.from({ length: (commands[method] as AnyMethod).length - 1 }, (_, i) => `argument ${i}`);

describe('commands', () => {
  test('each binding sends its own command, and no two send the same', async () => {
    const sent = new Set<string>();
    for (const method of METHODS) {
      const b = installBridge(new FakeBridge({ [commandOf(method)]: () => null }));
      await (commands[method] as AnyMethod)(...argumentsOf(method));
      expect(b.calls.map((c) => c.cmd)).toEqual([commandOf(method)]);
      sent.add(b.calls[0]!.cmd);
    }
    expect(sent.size).toBe(METHODS.length);
  });

  test.each(METHODS)('%s sends its arguments in order and resolves with the value unchanged', async (method) => {
    const cmd = commandOf(method);
    const value = { answer: cmd, nested: { list: [1, null, 'ü'] } };
    const b = installBridge(new FakeBridge({ [cmd]: () => value }));
    const args = argumentsOf(method);
    await expect((commands[method] as AnyMethod)(...args)).resolves.toBe(value);
    expect(b.calls).toHaveLength(1);
    expect(Object.values(b.calls[0]!.args)).toEqual(args);
  });

  test.each(METHODS)('%s rejects with the error text as it comes', async (method) => {
    installBridge(
      new FakeBridge({
        [commandOf(method)]: () => {
          throw 'Kein League Client verbunden';
        },
      }),
    );
    const err = await (commands[method] as AnyMethod)(...argumentsOf(method)).catch((e: unknown) => e);
    expect(err).toBe('Kein League Client verbunden');
  });

  test('options given last reach the bridge unchanged', async () => {
    const b = installBridge(new FakeBridge({ run_raw_dump: () => null, get_status: () => null }));
    const options = { headers: { x: '1' } };
    await commands.runRawDump(false, true, options);
    await commands.getStatus(options);
    expect(b.calls.map((c) => c.options)).toEqual([options, options]);
    expect(b.calls[0]!.args).toEqual({ anonymize: false, quick: true });
  });

  test('a null answer of a command without a value resolves as null', async () => {
    installBridge(new FakeBridge({ unlink_account: () => null }));
    await expect(commands.unlinkAccount()).resolves.toBeNull();
  });
});

describe('events', () => {
  test.each([
    { member: 'statusChanged' as const, name: 'status-changed', payload: { state: 'notRunning', retryInMs: 1000 } },
    { member: 'dumpProgress' as const, name: 'dump-progress', payload: { done: 3, total: 65 } },
  ])('$member listens to "$name" and hands the payload over unchanged', async ({ member, name, payload }) => {
    const b = installBridge(new FakeBridge({ 'plugin:event|emit': () => null }));
    const seen: unknown[] = [];
    const unlisten = await events[member].listen((e) => seen.push(e.payload));
    b.deliver(name, payload);
    await unlisten();
    b.deliver(name, payload);
    expect(seen).toEqual([payload]);

    await (events[member].emit as (p: unknown) => Promise<void>)(payload);
    expect(b.callsOf('plugin:event|emit')[0]!.args).toEqual({ event: name, payload });
  });
});
