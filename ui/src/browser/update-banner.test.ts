// @vitest-environment node
//
// The update banner in the built page: an offer, the download with its progress, the install and
// the restart; a failed install and Later; in both languages, under the program's policy.

import { describe, expect, test } from 'vitest';
import { openPage, screenshot, useHarness, squeeze } from './harness';

const harness = useHarness();

const CHECK = 'plugin:updater|check';
const INSTALL = 'plugin:updater|download_and_install';
const RESTART = 'plugin:process|restart';

const OFFER = { rid: 3, currentVersion: '0.5.2', version: '0.6.0', date: '2026-12-01T10:00:00Z', body: 'Neue Version', rawJson: {} };

const TEXTS = {
  de: {
    locale: 'de-DE',
    offer: 'Version 0.6.0 ist da. Du hast 0.5.2.',
    now: 'Jetzt aktualisieren',
    later: 'Später',
    downloading: 'Version 0.6.0 ist da. Lade herunter… 40 %',
    installing: 'Version 0.6.0 ist da. Installiere, die App startet gleich neu…',
    failed: 'Version 0.6.0 ist da. Update fehlgeschlagen: the update download failed: the server answered HTTP 404',
  },
  en: {
    locale: 'en-GB',
    offer: 'Version 0.6.0 is available. You have 0.5.2.',
    now: 'Update now',
    later: 'Later',
    downloading: 'Version 0.6.0 is available. Downloading… 40 %',
    installing: 'Version 0.6.0 is available. Installing, the app will restart in a moment…',
    failed: 'Version 0.6.0 is available. Update failed: the update download failed: the server answered HTTP 404',
  },
} as const;

describe.each(['de', 'en'] as const)('update banner in %s', (lang) => {
  const t = TEXTS[lang];
  const scenario = {
    status: { state: 'notRunning', retryInMs: 4000 },
    answers: { [CHECK]: { value: OFFER }, [INSTALL]: { hold: true as const }, [RESTART]: { hold: true as const } },
  };

  test('offers the update above the masthead, shows the download, installs and restarts', async () => {
    const { page, errors, test: bridge } = await openPage(harness(), scenario, t.locale);
    const strip = page.getByRole('status');
    await expect.poll(async () => squeeze(await strip.locator('p').textContent())).toBe(t.offer);
    expect(await strip.getByRole('button').allTextContents()).toEqual([t.now, t.later]);
    // The first element of the scroll container, above the masthead.
    expect(await page.evaluate(() => document.querySelector('.scroller')!.firstElementChild!.className)).toContain('update');
    expect(await bridge.calls(CHECK)).toEqual([{}]);
    await screenshot(page, `update-offer-${lang}`);

    await strip.getByRole('button', { name: t.now }).click();
    await expect.poll(() => bridge.heldCount(INSTALL)).toBe(1);
    const [install] = (await bridge.calls(INSTALL)) as { onEvent: string; rid: number }[];
    expect(install).toEqual({ onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 3 });
    await bridge.channel(INSTALL, 'onEvent', { event: 'Started', data: { contentLength: 1000 } });
    await bridge.channel(INSTALL, 'onEvent', { event: 'Progress', data: { chunkLength: 400 } });
    await expect.poll(async () => squeeze(await strip.textContent())).toBe(t.downloading);
    expect(await strip.getByRole('button').count()).toBe(0);
    await screenshot(page, `update-downloading-${lang}`);

    await bridge.channel(INSTALL, 'onEvent', { event: 'Finished' });
    await expect.poll(async () => squeeze(await strip.textContent())).toBe(t.installing);
    expect(await bridge.heldCount(RESTART)).toBe(0);
    await bridge.settle(INSTALL, { value: null });
    await expect.poll(() => bridge.heldCount(RESTART)).toBe(1);
    expect(await bridge.calls(RESTART)).toEqual([{}]);

    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  test('a failed install shows its text and both buttons; Later hides the strip', async () => {
    const { page, errors, test: bridge } = await openPage(harness(), scenario, t.locale);
    const strip = page.getByRole('status');
    await strip.getByRole('button', { name: t.now }).click();
    await expect.poll(() => bridge.heldCount(INSTALL)).toBe(1);
    await bridge.settle(INSTALL, { reject: 'the update download failed: the server answered HTTP 404' });
    await expect.poll(async () => squeeze(await strip.textContent())).toBe(`${t.failed} ${t.now} ${t.later}`);
    expect(await strip.locator('.failed').evaluate((e) => getComputedStyle(e).color)).toBe('rgb(255, 107, 107)');
    await screenshot(page, `update-failed-${lang}`);

    await strip.getByRole('button', { name: t.later }).click();
    await expect.poll(() => page.getByRole('status').count()).toBe(0);
    expect(await bridge.heldCount(RESTART)).toBe(0);
    expect(await bridge.violations()).toEqual([]);
    expect(errors).toEqual([]);
    await page.context().close();
  });
});
