// The browser test rig: each test gets a fresh Chromium profile, a page on the built dist/
// served from 127.0.0.1, a list of console errors (which fail the test), and a screenshot helper.

import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchSharedBrowser } from './browser.mjs';
import { fakeBridgeScript } from './fake-bridge.mjs';

export const DIST = fileURLToPath(new URL('../../dist/', import.meta.url));
export const SHOTS = fileURLToPath(new URL('../../build/web-screenshots/', import.meta.url));
const TEST_TIMEOUT_MS = 60_000;

const registered = [];

export function test(name, body, options = {}) {
  registered.push({ name, body, options });
}

export function registeredTests() {
  return registered;
}

function withTimeout(promise, ms, name) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${name}: timed out after ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export async function startBrowser() {
  return launchSharedBrowser();
}

export async function runOne(entry, server, browser) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
  const consoleErrors = [];
  try {
    const page = await context.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => consoleErrors.push(String(error)));
    const t = {
      page,
      context,
      origin: server.origin,
      consoleErrors,
      async useBridge(options) {
        await context.addInitScript({ content: fakeBridgeScript(options) });
      },
      async calls() {
        return page.evaluate(() => window.__QUILLON_CALLS__ ?? []);
      },
      async shot(name) {
        await mkdir(SHOTS, { recursive: true });
        await page.waitForTimeout(250); // let colour transitions of a theme change settle
        await page.screenshot({ path: `${SHOTS}${name}.png` });
      },
    };
    await withTimeout(entry.body(t), TEST_TIMEOUT_MS, entry.name);
    if (!entry.options.allowConsoleErrors) assert.deepEqual(consoleErrors, [], 'console errors');
  } finally {
    await context.close();
  }
}
