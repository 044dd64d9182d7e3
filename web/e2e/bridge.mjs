// Starts `quillon-bridge serve` (the program's start-up work and command bridge, without a window)
// on a data folder, optionally with connection settings naming a loopback portal, and calls its
// commands directly.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

export const DIST = fileURLToPath(new URL('../../dist/', import.meta.url));

// QUILLON_BRIDGE names another build of the tool (for example one of a different build folder).
export const BRIDGE =
  process.env.QUILLON_BRIDGE || fileURLToPath(new URL('../../build/desktop/tools/bridge/quillon-bridge', import.meta.url));

// The update key of the test installations (any valid minisign public key will do: no update is
// ever offered by the loopback portal).
export const UPDATE_KEY =
  'dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODgyMkI1REU4NDQ4MDRGRgpSV1QvQkVpRTNyVWlpS0dlZkVBUE1abkpZYVYrd1NLekJGSGUySk1JT2RoT3RQUC9lYzlDazJpbQo=';

// Why the real back end cannot run here, or '' when it can: the tool must be built and must
// already serve account actions.
let readiness;
export function bridgeNotReady() {
  if (readiness !== undefined) return readiness;
  if (!existsSync(BRIDGE)) return (readiness = 'quillon-bridge is not built');
  const data = spawnSync('mktemp', ['-d']).stdout.toString().trim();
  const probe = spawnSync(BRIDGE, ['--data', data], {
    input: '{"cmd":"account_action","args":{"action":"status","input":{}}}\n',
    timeout: 20_000,
  });
  spawnSync('rm', ['-rf', data]);
  const answer = probe.stdout?.toString().trim() ?? '';
  readiness = answer.startsWith('{"ok":') ? '' : `quillon-bridge does not serve account actions yet (${answer || 'no answer'})`;
  return readiness;
}

// Writes connection settings naming the portal into a data folder that has none yet.
export async function namePortal(dataDir, portalOrigin) {
  const config = { portalUrl: portalOrigin, googleClientId: '', updatePublicKey: UPDATE_KEY, updateChannel: 'stable' };
  await writeFile(join(dataDir, 'account-settings.json'), JSON.stringify({ config }));
}

// Answers { url, origin, token, dataDir, invoke(cmd, args), stop() }. Without dataDir a fresh
// folder is made and stop() removes it; with a portal ({ origin, caFile }) a fresh folder gets
// connection settings naming it and the bridge trusts the portal's certificate authority.
export async function startBridge({ portal, dataDir, port = 0 } = {}) {
  const fresh = !dataDir;
  const data = dataDir ?? (await mkdtemp(join(tmpdir(), 'quillon-data-')));
  const args = ['--data', data];
  if (portal) {
    if (fresh) await namePortal(data, portal.origin);
    args.push('--ca-file', portal.caFile);
  }
  args.push('serve', '--port', String(port), '--dist', DIST);
  const child = spawn(BRIDGE, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`quillon-bridge ended with ${code}`)));
    setTimeout(() => reject(new Error('quillon-bridge did not start')), 20_000);
  });
  const { port: listening, token, err } = JSON.parse(first);
  if (err) throw new Error(err);
  const origin = `http://127.0.0.1:${listening}`;
  return {
    url: `${origin}/?token=${token}`,
    origin,
    token,
    dataDir: data,
    // One command as the page sends it; resolves with the answer or rejects with the back end's message.
    async invoke(cmd, commandArgs = {}) {
      const response = await fetch(`${origin}/invoke`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', 'x-quillon-token': token },
        body: JSON.stringify({ cmd, args: commandArgs }),
      });
      const answer = await response.json();
      if ('err' in answer) throw new Error(answer.err);
      return answer.ok;
    },
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
      }
      if (fresh) await rm(data, { recursive: true, force: true });
    },
  };
}
