#!/usr/bin/env node
// `make demo`: tries the whole program on this machine without an account at the real portal.
// Starts, on 127.0.0.1 only: the development portal (e-mail sign-up and sign-in for this run,
// "no update") behind a certificate authority made now and trusted by this run alone, and
// `quillon-bridge serve` on the demo data folder, whose connection settings name that portal.
// Prints the address of the page (with its token) and opens it in the default browser when a
// desktop is there (not with NO_BROWSER=1). Ctrl+C ends everything it started.
//
// The page keeps its address between runs, because the browser keeps the page's own settings (the
// workspace photo, preferences, theme) per address: port 17420 at first, the next free one when that
// is taken, and from then on the port of the last run (kept in page-port beside the data).
//
// QUILLON_DEMO_DIR names another demo folder (default build/demo; delete it to start afresh).

import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BRIDGE, DIST, startBridge } from '../web/e2e/bridge.mjs';
import { makeTestCA, MIN_PASSWORD, startDevPortal } from '../web/e2e/dev-portal.mjs';

const root = fileURLToPath(new URL('../', import.meta.url));
const demoDir = resolve(root, process.env.QUILLON_DEMO_DIR || 'build/demo');
const dataDir = join(demoDir, 'data');
const portFile = join(demoDir, 'portal-port');
const pagePortFile = join(demoDir, 'page-port');
const FIRST_PAGE_PORT = 17420;
const PAGE_PORT_TRIES = 50;

function fail(message) {
  console.error(`demo: ${message}`);
  process.exit(1);
}

if (!existsSync(BRIDGE)) fail(`${BRIDGE} is not built; run make build (or make demo) first.`);
if (!existsSync(join(DIST, 'index.html'))) fail('the page is not built; run make build (or make demo) first.');
await mkdir(dataDir, { recursive: true, mode: 0o700 });

const stops = [];
let stopping = false;
async function stopAll(code) {
  if (stopping) return;
  stopping = true;
  for (const stop of stops.reverse()) await stop().catch(() => {});
  process.exit(code);
}
process.on('SIGINT', () => stopAll(0));
process.on('SIGTERM', () => stopAll(0));

async function savedPort(file) {
  return Number((await readFile(file, 'utf8').catch(() => '')).trim()) || 0;
}

// The command bridge serving the page on the port of the last run, or the next free one after it.
async function startPageBridge(portal) {
  const first = (await savedPort(pagePortFile)) || FIRST_PAGE_PORT;
  for (let port = first; port < first + PAGE_PORT_TRIES && port <= 65535; port += 1) {
    try {
      const bridge = await startBridge({ portal, dataDir, port });
      await writeFile(pagePortFile, `${port}\n`);
      return bridge;
    } catch (error) {
      if (!/address already in use/i.test(error?.message ?? '')) throw error;
    }
  }
  throw new Error(`no free port for the page from ${first} to ${first + PAGE_PORT_TRIES - 1}.`);
}

try {
  const ca = await makeTestCA();
  stops.push(() => ca.remove());

  // The portal keeps the port of the last run when it is free, so the connection settings, and
  // with them a remembered sign-in, stay as they were.
  const portal = await startDevPortal(ca, { port: await savedPort(portFile) }).catch(() => startDevPortal(ca));
  stops.push(() => portal.close());
  await writeFile(portFile, `${new URL(portal.origin).port}\n`);

  const bridge = await startPageBridge(portal);
  stops.push(() => bridge.stop());
  // Connection settings naming the development portal, and no Google client: Google sign-in
  // would leave the machine.
  const { config } = await bridge.invoke('account_action', { action: 'status', input: {} });
  if (config.portalUrl !== portal.origin || config.googleClientId !== '') {
    await bridge.invoke('account_action', { action: 'configure', input: { ...config, portalUrl: portal.origin, googleClientId: '' } });
  }

  console.log(`
Corvane Quillon demo, on this machine only (nothing leaves it).

  Open the program at:  ${bridge.url}

  Sign up with any e-mail and a password of at least ${MIN_PASSWORD} characters. The development
  portal at ${portal.origin} is for trying the program and testing, never for real accounts:
  it forgets its accounts when the demo ends (sign in again with any password of ${MIN_PASSWORD}+).
  Records are kept in ${dataDir}; delete ${demoDir} to start afresh.
  The page keeps this address between runs: the browser stores its theme, preferences and
  workspace photo for it.
  Ctrl+C ends the demo.
`);

  const desktop = process.env.DISPLAY || process.env.WAYLAND_DISPLAY;
  if (desktop && !process.env.NO_BROWSER) {
    const opener = spawn('xdg-open', [bridge.url], { stdio: 'ignore', detached: true });
    opener.on('error', () => console.log('No browser could be opened; open the address above yourself.'));
    opener.unref();
  }
} catch (error) {
  console.error(`demo: ${error?.message ?? error}`);
  await stopAll(1);
}
