// The browser tests: @playwright/test driving Debian's Chromium (never a downloaded browser), in
// parallel workers, one isolated context of 1440 × 960 per test. Shared fixtures: e2e/fixtures.mjs.
// E2E_WORKERS sets the number of workers (a count or a share of the cores; default: half the cores).
// Under CI a test that fails is run once more, and a pass on the second run is reported as flaky.
//
// The tests share the machine with other builds: every wait ends on its condition, and the budgets
// below are what a heavily loaded machine needs, not what a quiet one takes. A test checks one
// thing, so its own budget covers that check alone; setting up a back end has its own budget
// (fixtures.mjs).

import { defineConfig } from '@playwright/test';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from './e2e/browser.mjs';

// A plain number must reach Playwright as a number: it refuses the text "3".
function workerSetting(value) {
  if (!value) return '50%';
  return /^\d+$/.test(value) ? Number(value) : value;
}

export default defineConfig({
  testDir: './e2e',
  testMatch: /\.spec\.(mjs|ts)$/,
  outputDir: '../build/web-test-results',
  timeout: 90_000,
  expect: { timeout: 20_000 },
  fullyParallel: true,
  forbidOnly: true,
  workers: workerSetting(process.env.E2E_WORKERS),
  retries: process.env.CI ? 1 : 0,
  reporter: [['list'], ['json', { outputFile: '../build/web-e2e.json' }]],
  use: {
    browserName: 'chromium',
    headless: false, // --headless is among CHROMIUM_ARGS: the system browser's own headless mode
    launchOptions: { executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS },
    viewport: { width: 1440, height: 960 },
    actionTimeout: 30_000,
    navigationTimeout: 30_000,
  },
});
