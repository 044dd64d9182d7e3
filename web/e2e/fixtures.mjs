// Shared fixtures of the browser tests. A test file imports them from here:
//
//   import { test, expect } from './fixtures.mjs';
//   test('…', async ({ page, workspace, shots }) => { … });
//
//   preview     The built page (dist/) served statically from 127.0.0.1, as a browser preview:
//               preview.origin; preview.useBridge(options) installs the in-page bridge stand-in
//               of fake-bridge.mjs before the page loads; preview.calls() answers the commands the
//               page sent to it; preview.release(key) lets the answers of a command held back with
//               useBridge({ holds: [key] }) go. Open it yourself: page.goto(preview.origin + '/').
//   portal      The development portal of dev-portal.mjs over HTTPS on loopback, fresh for the test
//               (no accounts yet), trusted through the worker's test certificate authority;
//               portal.origin, portal.caFile, portal.requests (what it received, in order).
//   backend     A real back end of this test alone: a fresh data folder whose connection settings
//               name `portal`, `quillon-bridge serve` on it, and `page` opened on it at the
//               sign-in screen. backend.url, backend.dataDir, backend.invoke(cmd, args) calls a
//               command directly (answers its value, throws the back end's message).
//   workspace   A back end like `backend`, signed up and onboarded before `page` opens on it, the
//               workspace frame showing. Adds workspace.account { name, email, password },
//               workspace.business { name, type }, workspace.snapshot() (get_snapshot) and
//               workspace.open() (loads the page on it again and waits for the frame, as after
//               records written through invoke). Tests that need a back end are skipped, saying
//               why, when quillon-bridge is not built. Both have a budget of their own, apart from
//               the test's.
//   testWithRecords   Like `test`, but `page` is not opened on the workspace until the test calls
//               workspace.open(): records written through invoke first are there at the first load.
//   setTheme(theme)   switches to 'light' or 'dark' with the page's own switch when one is shown,
//                     else through the stored preference; waits until the page shows it.
//   shot(name)        screenshot of the page to build/web-screenshots/<name>.png, once the page's
//                     transitions have ended (settled(page)).
//   shots(name)       both themes: <name>-light.png and <name>-dark.png; the theme is put back.
//                     Both take page.screenshot options second ({ fullPage: true } for a long page).
//   A console error or uncaught exception on the page fails the test, unless the test file says
//   test.use({ allowConsoleErrors: true }).
//
// Waits end on what they wait for; the budgets around them (playwright.config.mjs) are set for a
// busy machine. A test that needs a picture or a contrast check after a theme change or a resize
// waits for settled(page), never for a fixed time.

import { test as base, expect } from '@playwright/test';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { bridgeNotReady, DIST, startBridge } from './bridge.mjs';
import { fakeBridgeScript } from './fake-bridge.mjs';
import { makeTestCA, startDevPortal } from './dev-portal.mjs';
import { settled } from './settle.mjs';
import { startStaticServer } from './static-server.mjs';

export { expect };
export { DIST };
export { settled };
export const SHOTS = fileURLToPath(new URL('../../build/web-screenshots/', import.meta.url));

// What marks the workspace frame once it is drawn.
export const WORKSPACE_FRAME = '.app';

const THEME_KEYS = ['corvane-quillon-theme', 'corvane-quillon-login-theme'];

// What a back end's start, sign-up and first page load may take on a busy machine; it is not
// taken from the test's own budget, which is for the check.
export const SETUP_BUDGET = 90_000;

let accountCounter = 0;

export const test = base.extend({
  allowConsoleErrors: [false, { option: true }],
  workspaceOpened: [true, { option: true }],

  // Worker-wide: one static server and one certificate authority per worker process.
  staticServer: [
    async ({}, use) => {
      const server = await startStaticServer(DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  testCA: [
    async ({}, use) => {
      const ca = await makeTestCA();
      await use(ca);
      await ca.remove();
    },
    { scope: 'worker' },
  ],

  consoleErrors: async ({}, use) => {
    await use([]);
  },

  page: async ({ page, consoleErrors, allowConsoleErrors }, use) => {
    page.on('console', (message) => {
      if (message.type() === 'error') consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => consoleErrors.push(String(error)));
    await use(page);
    if (!allowConsoleErrors) expect(consoleErrors, 'console errors').toEqual([]);
  },

  preview: async ({ staticServer, context, page }, use) => {
    await use({
      origin: staticServer.origin,
      async useBridge(options = {}) {
        await context.addInitScript({ content: fakeBridgeScript(options) });
      },
      async calls() {
        return page.evaluate(() => window.__QUILLON_CALLS__ ?? []);
      },
      // Lets the answers of a command held back by useBridge({ holds: [key] }) go.
      async release(key) {
        await page.evaluate((held) => window.__QUILLON_RELEASE__(held), key);
      },
    });
  },

  portal: async ({ testCA }, use) => {
    const portal = await startDevPortal(testCA);
    await use(portal);
    await portal.close();
  },

  // The bridge alone, before any page opens on it: `backend` and `workspace` share it.
  bridge: [
    async ({ portal }, use, testInfo) => {
      const reason = bridgeNotReady();
      testInfo.skip(reason !== '', reason);
      const bridge = await startBridge({ portal });
      try {
        await use(bridge);
      } finally {
        await bridge.stop();
      }
    },
    { timeout: SETUP_BUDGET },
  ],

  backend: [
    async ({ bridge, page }, use) => {
      await page.goto(bridge.url);
      await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
      await use(bridge);
      await page.goto('about:blank'); // the page's requests must not fail under it as the back end stops
    },
    { timeout: SETUP_BUDGET },
  ],

  workspace: [
    async ({ bridge, page, workspaceOpened }, use, testInfo) => {
      accountCounter += 1;
      const account = {
        name: 'Maren Ostwick',
        email: `owner-${testInfo.workerIndex}-${accountCounter}@example.lk`,
        password: 'workspace password',
      };
      const business = { name: 'Ceylon Trading', type: 'salon' };
      await bridge.invoke('account_action', {
        action: 'signup',
        input: { name: account.name, email: account.email, password: account.password, businessName: business.name, rememberSession: true },
      });
      await bridge.invoke('account_action', {
        action: 'complete_onboarding',
        input: { businessName: business.name, ownerName: account.name, phone: '+94 77 123 4567', country: 'Sri Lanka', businessType: business.type, address: '12 Galle Road\nColombo 3' },
      });
      const open = async () => {
        await page.goto(bridge.url);
        await page.locator(WORKSPACE_FRAME).waitFor();
      };
      // Signed in before the page first loads: one load instead of the sign-in screen and a reload.
      if (workspaceOpened) await open();
      await use({ ...bridge, account, business, snapshot: () => bridge.invoke('get_snapshot', {}), open });
      await page.goto('about:blank'); // the page's requests must not fail under it as the back end stops
    },
    { timeout: SETUP_BUDGET },
  ],

  setTheme: async ({ page }, use) => {
    await use(async (theme) => {
      // The sign-in screen names its switch "Dark", the workspace header "Dark theme". Under an open
      // modal dialog the header cannot be reached, as for a user.
      const label = theme === 'dark' ? 'Dark' : 'Light';
      const button = page.getByRole('button', { name: new RegExp(`^${label}( theme)?$`) }).filter({ visible: true });
      if ((await button.count()) === 1 && (await page.locator(':modal').count()) === 0) {
        await button.click();
      } else {
        await page.evaluate(
          ([chosen, keys]) => {
            for (const key of keys) localStorage.setItem(key, chosen);
            document.documentElement.setAttribute('data-theme', chosen);
          },
          [theme, THEME_KEYS],
        );
      }
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
    });
  },

  shot: async ({ page }, use) => {
    await use(async (name, options = {}) => {
      await mkdir(SHOTS, { recursive: true });
      await settled(page); // a theme change's colour transitions have ended
      await page.screenshot({ ...options, path: `${SHOTS}${name}.png` });
    });
  },

  shots: async ({ page, setTheme, shot }, use) => {
    await use(async (name, options) => {
      const before = (await page.locator('html').getAttribute('data-theme')) === 'dark' ? 'dark' : 'light';
      for (const theme of ['light', 'dark']) {
        await setTheme(theme);
        await shot(`${name}-${theme}`, options);
      }
      if (before !== 'dark') await setTheme(before);
    });
  },
});

export const testWithRecords = test.extend({ workspaceOpened: false });
