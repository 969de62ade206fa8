import { afterEach, describe, expect, test } from 'vitest';
import { commands, events } from './bindings';
import { FakeBridge, installBridge, removeBridge } from '../test/fake-bridge';

afterEach(removeBridge);

type Method = keyof typeof commands;
type AnyMethod = (...args: unknown[]) => Promise<unknown>;

// Every back-end command: the binding's name, the arguments it takes in order, and the command
// name and argument object that must reach the bridge.
const COMMANDS: { method: Method; args: unknown[]; cmd: string; sent: Record<string, unknown> }[] = [
  { method: 'appInfo', args: [], cmd: 'app_info', sent: {} },
  { method: 'setLanguage', args: ['en'], cmd: 'set_language', sent: { lang: 'en' } },
  { method: 'localizedNames', args: ['de'], cmd: 'localized_names', sent: { lang: 'de' } },
  { method: 'getStatus', args: [], cmd: 'get_status', sent: {} },
  { method: 'getCollection', args: [], cmd: 'get_collection', sent: {} },
  { method: 'setLockfilePath', args: [null], cmd: 'set_lockfile_path', sent: { path: null } },
  { method: 'runRawDump', args: [true, false], cmd: 'run_raw_dump', sent: { anonymize: true, quick: false } },
  { method: 'exportCollection', args: ['csv'], cmd: 'export_collection', sent: { format: 'csv' } },
  { method: 'accountStatus', args: [false], cmd: 'account_status', sent: { online: false } },
  { method: 'linkStart', args: [], cmd: 'link_start', sent: {} },
  { method: 'linkVerify', args: [], cmd: 'link_verify', sent: {} },
  { method: 'linkCancel', args: [], cmd: 'link_cancel', sent: {} },
  { method: 'unlinkAccount', args: [], cmd: 'unlink_account', sent: {} },
  { method: 'uploadSnapshot', args: [], cmd: 'upload_snapshot', sent: {} },
  { method: 'openWebsite', args: ['profile'], cmd: 'open_website', sent: { target: 'profile' } },
];

describe('commands', () => {
  test('there is one binding per back-end command and no other', () => {
    expect(Object.keys(commands).sort()).toEqual(COMMANDS.map((c) => c.method).sort());
  });

  test.each(COMMANDS)('$method sends $cmd and resolves with its value unchanged', async ({ method, args, cmd, sent }) => {
    const value = { answer: cmd, nested: { list: [1, null, 'ü'] } };
    const b = installBridge(new FakeBridge({ [cmd]: () => value }));
    await expect((commands[method] as AnyMethod)(...args)).resolves.toBe(value);
    expect(b.calls).toEqual([{ cmd, args: sent }]);
  });

  test.each(COMMANDS)('$method rejects with the error text as it comes', async ({ method, args, cmd }) => {
    installBridge(
      new FakeBridge({
        [cmd]: () => {
          throw 'Kein League Client verbunden';
        },
      }),
    );
    const err = await (commands[method] as AnyMethod)(...args).catch((e: unknown) => e);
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
