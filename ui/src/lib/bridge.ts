// The page's side of the command bridge. The desktop program injects `window.__TROVANTA__` before
// the page's script runs; everything here goes through that one object.

/** Options for one command call, handed to the bridge unchanged. */
export type InvokeOptions = Record<string, unknown>;

/** The object the desktop program injects into the page. */
export interface TrovantaBridge {
  /** Resolves with the command's JSON value; rejects with the bare error text. */
  invoke(cmd: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<unknown>;
  /** Registers a page-side callback and returns its id; with `once` it is dropped after one call. */
  transformCallback(fn: (value: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, value: unknown): void;
}

declare global {
  interface Window {
    __TROVANTA__?: TrovantaBridge;
  }
}

/** One delivered event. */
export interface Event<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: Event<T>) => void;

/** Ends a subscription. Never rejects; waiting for it is optional. */
export type UnlistenFn = () => Promise<void>;

/** Where `emitTo` sends an event: a label, or the platform's own target descriptor. */
export type EventTarget = string | { kind: string; [key: string]: unknown };

/** A window or web-view handle that can perform the event operations itself. */
export interface EventHandle {
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
  once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(target: EventTarget, event: string, payload?: unknown): Promise<void>;
}

const MISSING_BRIDGE = 'command bridge unavailable';

function bridge(): TrovantaBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__TROVANTA__;
}

/**
 * Calls a back-end command. The promise rejects with the bridge's rejection value as it comes
 * (the back end's message text); without a bridge it rejects with a text as well.
 */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}, options?: InvokeOptions): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(MISSING_BRIDGE);
  try {
    return b.invoke(cmd, args, options) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

/**
 * One platform subscription. The page-side callback and the platform registration are ended
 * together; ending is idempotent, and an event that reaches an ended subscription is dropped.
 */
async function subscribe<T>(event: string, handler: EventCallback<T>, once: boolean): Promise<UnlistenFn> {
  const b = bridge();
  if (!b) throw MISSING_BRIDGE;

  let ended = false;
  let eventId: number | undefined;
  let platformDropped = false;

  const dropPlatform = async (): Promise<void> => {
    if (eventId === undefined || platformDropped) return;
    platformDropped = true;
    try {
      await b.invoke('plugin:event|unlisten', { event, eventId });
    } catch {
      // The page-side callback is gone already, so the handler can never run again.
    }
  };

  const end = async (): Promise<void> => {
    if (!ended) {
      ended = true;
      b.unregisterCallback(callbackId);
    }
    await dropPlatform();
  };

  const callbackId = b.transformCallback((value) => {
    if (ended) return;
    if (once) void end();
    handler(value as Event<T>);
  });

  try {
    eventId = (await b.invoke('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: callbackId,
    })) as number;
  } catch (e) {
    ended = true;
    b.unregisterCallback(callbackId);
    throw e;
  }
  // A `once` event may have arrived before the platform told us the subscription's id.
  if (ended) await dropPlatform();
  return end;
}

/** Subscribes to every event of this name, whatever window or web view it is addressed to. */
export function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  return subscribe(event, handler, false);
}

/** Like `listen`, but the subscription ends when the first event arrives, before the handler runs. */
export function once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  return subscribe(event, handler, true);
}

/** Sends an event to every listener. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

/** Sends an event to one target; a text target means any window or web view with that label. */
export async function emitTo(target: EventTarget, event: string, payload?: unknown): Promise<void> {
  const descriptor = typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
  await invoke('plugin:event|emit_to', { target: descriptor, event, payload });
}

/** The four operations of one typed event. */
export interface EventOps<T> {
  listen(handler: EventCallback<T>): Promise<UnlistenFn>;
  once(handler: EventCallback<T>): Promise<UnlistenFn>;
  emit(payload: T): Promise<void>;
  emitTo(target: EventTarget, payload: T): Promise<void>;
}

/** A typed event: its operations, or, called with a handle, the same operations through that handle. */
export type TypedEvent<T> = EventOps<T> & ((handle: EventHandle) => EventOps<T>);

/** Makes the typed binding of one event name. */
export function typedEvent<T>(name: string): TypedEvent<T> {
  const through = (handle: EventHandle): EventOps<T> => ({
    listen: (handler) => handle.listen<T>(name, handler),
    once: (handler) => handle.once<T>(name, handler),
    emit: (payload) => handle.emit(name, payload),
    emitTo: (target, payload) => handle.emitTo(target, name, payload),
  });
  const ops: EventOps<T> = {
    listen: (handler) => listen<T>(name, handler),
    once: (handler) => once<T>(name, handler),
    emit: (payload) => emit(name, payload),
    emitTo: (target, payload) => emitTo(target, name, payload),
  };
  return Object.assign(through, ops);
}

/** A one-way message channel from the platform to the page, handed to a command as an argument. */
export interface Channel<T> {
  /** The value that names the channel in a command's arguments. */
  readonly ref: string;
  /** Drops the page-side callback; later messages are ignored. */
  close(): void;
}

/** Opens a channel whose messages, in the order sent, go to `onMessage`. */
export function channel<T>(onMessage: (message: T) => void): Channel<T> {
  const b = bridge();
  if (!b) throw MISSING_BRIDGE;
  const id = b.transformCallback((value) => onMessage(value as T));
  return { ref: `__CHANNEL__:${id}`, close: () => b.unregisterCallback(id) };
}
