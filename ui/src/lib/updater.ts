// The page's side of the self-update: the updater plugin finds, verifies, downloads and installs
// a newer version; the process plugin restarts the program on it. Both are platform commands.

import { channel, invoke } from './bridge';

/** What a check answers about an offered update. */
export interface UpdateMetadata {
  /** The update's handle on the platform side. */
  rid: number;
  /** The installed version. */
  currentVersion: string;
  /** The offered version. */
  version: string;
  date: string | null;
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** Progress of one download and install, in the order it happens. */
export type DownloadEvent =
  { event: 'Started'; data: { contentLength?: number } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished' };

/** An update that a check found. */
export class Update {
  readonly rid: number;
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.currentVersion = metadata.currentVersion;
    this.version = metadata.version;
    this.date = metadata.date ?? null;
    this.body = metadata.body ?? null;
    this.rawJson = metadata.rawJson ?? {};
  }

  /** Resolves once the update is installed; rejects with the plugin's error text. */
  async downloadAndInstall(onEvent: (event: DownloadEvent) => void = () => {}): Promise<void> {
    const progress = channel(onEvent);
    try {
      await invoke('plugin:updater|download_and_install', { onEvent: progress.ref, rid: this.rid });
    } finally {
      progress.close();
    }
  }
}

/** Asks the configured update server for a newer version; null when there is none. */
export async function check(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>('plugin:updater|check', {});
  return metadata ? new Update(metadata) : null;
}

/** Restarts the program; on success the page ends with it, so only a failure answers. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart', {});
}
