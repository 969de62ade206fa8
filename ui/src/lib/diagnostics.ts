import type { ConnectionStatus } from './bindings';
import type { TextKey } from '../text/dictionaries';
import { translate } from '../text/translate';

/** One row of the diagnostics view's connection list: the label's text key and the value. */
export interface ConnectionRow {
  key: TextKey;
  value: string;
  /** The value's style class: the state's name, on the status. */
  cls?: string;
  /** The value's colour: success for a connected status, error for the message. */
  tone?: 'ok' | 'error';
}

/**
 * The connection rows for this status, in order. The status shows the state's wire name
 * untranslated; the next attempt is the back-off the status was published with, in whole
 * seconds. A status without a login has no next-attempt row although it carries one.
 */
export function connectionRows(status: ConnectionStatus, version: string | undefined): ConnectionRow[] {
  const rows: ConnectionRow[] = [
    { key: 'diag.status', value: status.state, cls: status.state, tone: status.state === 'connected' ? 'ok' : undefined },
  ];
  if (status.state === 'notLoggedIn' || status.state === 'connected') {
    rows.push({ key: 'diag.port', value: String(status.port) });
  }
  if (status.state === 'connected') {
    const source = status.source;
    rows.push({ key: 'diag.source', value: source.kind === 'lockfile' ? `lockfile (${source.path})` : translate('diag.commandline') });
  }
  if (status.state === 'error') {
    rows.push({ key: 'diag.error', value: status.message, tone: 'error' });
  }
  if (status.state === 'notRunning' || status.state === 'error') {
    rows.push({ key: 'diag.retry', value: `${Math.round(status.retryInMs / 1000)} s` });
  }
  rows.push({ key: 'diag.version', value: `v${version ?? ''}` });
  return rows;
}

/** A dump can start while the client runs, logged in or not. */
export function canDump(status: ConnectionStatus): boolean {
  return status.state === 'connected' || status.state === 'notLoggedIn';
}
