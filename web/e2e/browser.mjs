// Starts Debian's Chromium for the browser tests and the drawing tool: always the system browser,
// always a new empty profile, never a downloaded build.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM_PATH = '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function freshProfile() {
  return mkdtemp(join(tmpdir(), 'quillon-chromium-'));
}

// Answers { context, close }: a persistent context on a fresh profile that close() removes again.
export async function launchBrowser() {
  const profile = await freshProfile();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: false, // --headless is passed explicitly above
    args: CHROMIUM_ARGS,
    viewport: { width: 1440, height: 960 },
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
