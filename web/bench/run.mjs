// The page benchmark: seeds a large workspace with quillon-store, serves it with
// `quillon-bridge serve`, signs in through a development portal on loopback, and times what a user
// waits for in Debian's Chromium. Table-driven: every file in scenarios/ exports a list of
// scenarios (one file per page family); each runs several times and its median is printed beside
// the time of the bare get_snapshot command on the same database.
//
//   node bench/run.mjs            BENCH_RUNS=n sets the runs per scenario (default 5);
//                                 BENCH_ONLY=<text> runs the scenarios whose family or name holds it
//
// A scenario is { name, target?, run(bench) }: run answers the milliseconds of one run, or null
// when the page it needs is not in this build (its row then reads "not built"). target is a number
// of milliseconds or a function of the bench ({ snapshotMs }). Scenarios run in file order, then in
// list order (the frame's first); each sets up its own starting point.

import { mkdir, mkdtemp, readdir, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH } from '../e2e/browser.mjs';
import { bridgeNotReady, DIST, namePortal, startBridge } from '../e2e/bridge.mjs';
import { makeTestCA, startDevPortal } from '../e2e/dev-portal.mjs';
import { seedDatabase, SIZES, STORE } from './seed.mjs';
import { installBenchHelpers } from './page.mjs';

const RUNS = Math.max(1, Number(process.env.BENCH_RUNS) || 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function loadScenarios() {
  const folder = new URL('./scenarios/', import.meta.url);
  // The frame's own scenarios (the first load among them) come first.
  const files = (await readdir(folder))
    .filter((name) => name.endsWith('.mjs'))
    .sort((a, b) => (a === 'shell.mjs' ? -1 : b === 'shell.mjs' ? 1 : a.localeCompare(b)));
  const scenarios = [];
  for (const file of files) {
    const { default: list } = await import(new URL(file, folder));
    for (const scenario of list) scenarios.push({ ...scenario, family: file.replace(/\.mjs$/, '') });
  }
  return scenarios;
}

async function main() {
  for (const [what, path] of [['quillon-store', STORE], ['the built page', join(DIST, 'index.html')]]) {
    if (!existsSync(path)) throw new Error(`${what} is missing (${path}); build first`);
  }
  const notReady = bridgeNotReady();
  if (notReady) throw new Error(notReady);

  const work = await mkdtemp(join(tmpdir(), 'quillon-page-bench-'));
  const ca = await makeTestCA();
  const portal = await startDevPortal(ca);
  let bridge;
  let browser;
  try {
    process.stdout.write('seeding… ');
    const started = Date.now();
    const dataDir = join(work, 'data');
    await mkdir(dataDir, { mode: 0o700 });
    await seedDatabase(join(dataDir, 'quillon.sqlite3'));
    console.log(`${((Date.now() - started) / 1000).toFixed(1)} s`);
    await namePortal(dataDir, portal.origin);
    bridge = await startBridge({ portal, dataDir });
    await bridge.invoke('account_action', {
      action: 'signup',
      input: { name: 'Bench Owner', email: 'bench@example.lk', password: 'bench password', businessName: 'Ceylon Trading', rememberSession: true },
    });
    await bridge.invoke('account_action', {
      action: 'complete_onboarding',
      input: { businessName: 'Ceylon Trading', ownerName: 'Bench Owner', phone: '', country: 'Sri Lanka', businessType: 'retail', address: '' },
    });

    // The bare command: from the request until its whole answer has arrived, as the page asks it
    // but without reading the answer.
    const snapshotRuns = [];
    for (let i = 0; i < RUNS; i += 1) {
      const begun = performance.now();
      const response = await fetch(`${bridge.origin}/invoke`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-quillon-token': bridge.token },
        body: JSON.stringify({ cmd: 'get_snapshot', args: {} }),
      });
      await response.arrayBuffer();
      snapshotRuns.push(performance.now() - begun);
    }
    const snapshotMs = median(snapshotRuns);

    browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: false, args: CHROMIUM_ARGS });
    const context = await browser.newContext({ viewport: { width: 1440, height: 960 } });
    await context.addInitScript(installBenchHelpers);
    const page = await context.newPage();
    page.setDefaultTimeout(120_000);
    const bench = { page, url: bridge.url, snapshotMs, invoke: bridge.invoke };

    const rows = [{ name: 'bare get_snapshot command', family: 'back end', median: snapshotMs, target: undefined }];
    const only = process.env.BENCH_ONLY ?? '';
    const chosen = (await loadScenarios()).filter((scenario) => !only || scenario.family.includes(only) || scenario.name.includes(only));
    for (const scenario of chosen) {
      const times = [];
      let missing = false;
      for (let run = 0; run < RUNS && !missing; run += 1) {
        const ms = await scenario.run(bench, run);
        if (ms === null) missing = true;
        else times.push(ms);
      }
      const target = typeof scenario.target === 'function' ? scenario.target(bench) : scenario.target;
      rows.push({ name: scenario.name, family: scenario.family, median: missing ? null : median(times), target });
    }
    print(rows);
  } finally {
    await browser?.close();
    await bridge?.stop();
    await portal.close();
    await ca.remove();
    await rm(work, { recursive: true, force: true });
  }
}

function print(rows) {
  const sizes = `${SIZES.customers.toLocaleString('en')} customers, ${SIZES.invoices.toLocaleString('en')} invoices × 3 lines, ${SIZES.payments.toLocaleString('en')} payments, ${SIZES.expenses.toLocaleString('en')} expenses`;
  console.log(`\nPage benchmark: ${sizes}; median of ${RUNS} runs, milliseconds\n`);
  const table = rows.map((row) => [
    row.family,
    row.name,
    row.median === null ? 'not built' : row.median.toFixed(0),
    row.target === undefined ? '' : `≤ ${row.target.toFixed(0)}`,
    row.target === undefined || row.median === null ? '' : row.median <= row.target ? 'ok' : 'OVER',
  ]);
  const header = ['family', 'scenario', 'median', 'target', ''];
  const widths = header.map((title, column) => Math.max(title.length, ...table.map((cells) => cells[column].length)));
  const line = (cells) => cells.map((cell, column) => (column === 2 || column === 3 ? cell.padStart(widths[column]) : cell.padEnd(widths[column]))).join('  ').trimEnd();
  console.log(line(header));
  console.log(widths.map((width) => '-'.repeat(width)).join('  '));
  for (const cells of table) console.log(line(cells));
}

main().catch((error) => {
  console.error(`page benchmark failed: ${error?.stack ?? error}`);
  process.exit(1);
});
