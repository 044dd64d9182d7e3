// Runs every front-end test: Vitest (helpers and components), then the browser tests against
// the built dist/ in Debian's Chromium. Ends with one line "N passed, N failed" over both.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { DIST, registeredTests, runOne, startBrowser } from './harness.mjs';
import { startStaticServer } from './static-server.mjs';

const webDir = fileURLToPath(new URL('../', import.meta.url));
const buildDir = fileURLToPath(new URL('../../build/', import.meta.url));
mkdirSync(buildDir, { recursive: true });

let passed = 0;
let failed = 0;
let skipped = 0;

// 1. Vitest, counted from its JSON report.
const report = `${buildDir}web-vitest.json`;
const skipUnit = process.env.E2E_ONLY !== undefined && process.env.E2E_ONLY !== '';
rmSync(report, { force: true }); // never count an older run's report
const vitest = skipUnit ? { status: 0 } : spawnSync(
  process.execPath,
  ['node_modules/vitest/vitest.mjs', 'run', '--reporter=default', '--reporter=json', `--outputFile.json=${report}`],
  { cwd: webDir, stdio: 'inherit' },
);
if (skipUnit) {
  console.log('unit tests not run: E2E_ONLY is set');
} else if (existsSync(report)) {
  const results = JSON.parse(readFileSync(report, 'utf8'));
  passed += results.numPassedTests;
  failed += results.numFailedTests;
  if (vitest.status !== 0 && results.numFailedTests === 0) failed += 1; // a suite that could not load
} else {
  failed += 1;
}

// 2. Browser tests on the page built from these very sources (a stale dist/ would test old code).
const build = spawnSync('npm', ['run', 'build', '--silent'], { cwd: webDir, stdio: 'inherit' });
if (build.status !== 0 || !existsSync(`${DIST}index.html`)) failed += 1;

const only = process.env.E2E_ONLY ?? '';
for (const file of readdirSync(fileURLToPath(new URL('./', import.meta.url))).filter((name) => name.endsWith('.e2e.mjs')).sort()) {
  await import(`./${file}`);
}
const server = await startStaticServer(DIST);
const browser = await startBrowser();
try {
  for (const entry of registeredTests()) {
    if (only && !entry.name.includes(only)) continue;
    const skipReason = entry.options.skip?.() ?? '';
    if (skipReason) {
      skipped += 1;
      console.log(`  skip ${entry.name}: ${skipReason}`);
      continue;
    }
    const started = Date.now();
    try {
      await runOne(entry, server, browser);
      passed += 1;
      console.log(`  ok   ${entry.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(`  FAIL ${entry.name}\n       ${String(error?.stack ?? error).split('\n').join('\n       ')}`);
    }
  }
} finally {
  await browser.close();
  await server.close();
}

console.log(skipped ? `${passed} passed, ${failed} failed, ${skipped} skipped` : `${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
