// Runs every front-end test: Vitest (helpers and components), then the browser tests
// (@playwright/test, playwright.config.mjs) against the page built from these very sources.
// Ends with one line "N passed, N failed" over both.
//
//   npm test                          everything
//   npm test -- signin.spec.mjs       Vitest, then only the browser tests of that file
//   E2E_ONLY=<text> npm test          no Vitest; only the browser tests whose title holds <text>

import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const webDir = fileURLToPath(new URL('../', import.meta.url));
const buildDir = fileURLToPath(new URL('../../build/', import.meta.url));
const dist = fileURLToPath(new URL('../../dist/', import.meta.url));
mkdirSync(buildDir, { recursive: true });

let passed = 0;
let failed = 0;
let skipped = 0;

// Counts a JSON report written by a runner, never an older run's: a missing report is a failure.
function count(report, status, read) {
  if (!existsSync(report)) {
    failed += 1;
    return;
  }
  const { passed: p, failed: f, skipped: s } = read(JSON.parse(readFileSync(report, 'utf8')));
  passed += p;
  failed += f;
  skipped += s;
  if (status !== 0 && f === 0) failed += 1; // a suite that could not load, or a runner error
}

// 1. Vitest.
const only = process.env.E2E_ONLY ?? '';
const vitestReport = `${buildDir}web-vitest.json`;
rmSync(vitestReport, { force: true });
if (only) {
  console.log('unit tests not run: E2E_ONLY is set');
} else {
  const vitest = spawnSync(
    process.execPath,
    ['node_modules/vitest/vitest.mjs', 'run', '--reporter=default', '--reporter=json', `--outputFile.json=${vitestReport}`],
    { cwd: webDir, stdio: 'inherit' },
  );
  count(vitestReport, vitest.status, (r) => ({ passed: r.numPassedTests, failed: r.numFailedTests, skipped: r.numPendingTests + r.numTodoTests }));
}

// 2. The page, built from these very sources (a stale dist/ would test old code).
const build = spawnSync('npm', ['run', 'build', '--silent'], { cwd: webDir, stdio: 'inherit' });
if (build.status !== 0 || !existsSync(`${dist}index.html`)) failed += 1;

// 3. The browser tests.
const e2eReport = `${buildDir}web-e2e.json`;
rmSync(e2eReport, { force: true });
const args = ['node_modules/@playwright/test/cli.js', 'test', ...process.argv.slice(2)];
if (only) args.push('--grep', only.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
const browser = spawnSync(process.execPath, args, { cwd: webDir, stdio: 'inherit' });
count(e2eReport, browser.status, (r) => ({
  passed: r.stats.expected + r.stats.flaky,
  failed: r.stats.unexpected + (r.errors?.length ?? 0),
  skipped: r.stats.skipped,
}));

console.log(skipped ? `${passed} passed, ${failed} failed, ${skipped} skipped` : `${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
