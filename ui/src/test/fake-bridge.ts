// A stand-in for the object the desktop program injects: it keeps page callbacks by id, answers
// commands from a table, and delivers events to subscriptions the way the program does.

import type { TrovantaBridge } from '../lib/bridge';

type Handler = (args: Record<string, unknown>, options?: unknown) => unknown;

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
  options?: unknown;
}

export class FakeBridge implements TrovantaBridge {
  calls: Call[] = [];
  callbacks = new Map<number, { fn: (value: unknown) => void; once: boolean }>();
  subscriptions = new Map<number, { event: string; handler: number }>();
  private nextCallback = 1;
  private nextEvent = 100;
  private commands = new Map<string, Handler>();

  constructor(commands: Record<string, Handler> = {}) {
    for (const [name, h] of Object.entries(commands)) this.commands.set(name, h);
  }

  /** Answers `cmd` with the handler's value, or rejects when the handler throws. */
  on(cmd: string, handler: Handler): this {
    this.commands.set(cmd, handler);
    return this;
  }

  invoke(cmd: string, args: Record<string, unknown> = {}, options?: unknown): Promise<unknown> {
    this.calls.push(options === undefined ? { cmd, args } : { cmd, args, options });
    try {
      return Promise.resolve(this.answer(cmd, args, options));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  private answer(cmd: string, args: Record<string, unknown>, options?: unknown): unknown {
    if (cmd === 'plugin:event|listen') {
      const id = this.nextEvent++;
      this.subscriptions.set(id, { event: String(args.event), handler: Number(args.handler) });
      return id;
    }
    if (cmd === 'plugin:event|unlisten') {
      this.subscriptions.delete(Number(args.eventId));
      return null;
    }
    const h = this.commands.get(cmd);
    if (!h) throw `unknown command ${cmd}`;
    return h(args, options);
  }

  transformCallback(fn: (value: unknown) => void, once = false): number {
    const id = this.nextCallback++;
    this.callbacks.set(id, { fn, once });
    return id;
  }

  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }

  runCallback(id: number, value: unknown): void {
    const cb = this.callbacks.get(id);
    if (!cb) return;
    if (cb.once) this.callbacks.delete(id);
    cb.fn(value);
  }

  /** Sends an event to every subscription of its name, as the program's emit does. */
  deliver(event: string, payload: unknown): void {
    for (const [id, s] of [...this.subscriptions]) {
      if (s.event === event) this.runCallback(s.handler, { event, id, payload });
    }
  }

  /** Sends a message down a channel that the page passed to a command (its "__CHANNEL__:<id>"). */
  send(ref: unknown, message: unknown): void {
    const match = /^__CHANNEL__:(\d+)$/.exec(String(ref));
    if (!match) throw new Error(`not a channel: ${String(ref)}`);
    this.runCallback(Number(match[1]), message);
  }

  callsOf(cmd: string): Call[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }
}

export function installBridge(bridge: FakeBridge): FakeBridge {
  window.__TROVANTA__ = bridge;
  return bridge;
}

export function removeBridge(): void {
  delete window.__TROVANTA__;
}

/** A promise with its settle functions outside, for a command answer the test releases later. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
