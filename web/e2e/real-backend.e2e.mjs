// The page against the real back end: quillon-bridge's serve mode runs the program's start-up
// work on a fresh data folder and answers the page's commands through the real command bridge.
// Skipped (and said so) when the tool has not been built.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { startFakePortal } from './fake-portal.mjs';
import { DIST, test } from './harness.mjs';

// QUILLON_BRIDGE names another build of the tool (for example one of a different build folder).
export const BRIDGE =
  process.env.QUILLON_BRIDGE || fileURLToPath(new URL('../../build/desktop/tools/bridge/quillon-bridge', import.meta.url));

// Why these tests cannot run here, or '' when they can: the tool must be built and must already
// serve account actions (it answers "not available yet" for services that have not joined it).
let readiness;
function notReady() {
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

const UPDATE_KEY =
  'dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODgyMkI1REU4NDQ4MDRGRgpSV1QvQkVpRTNyVWlpS0dlZkVBUE1abkpZYVYrd1NLekJGSGUySk1JT2RoT3RQUC9lYzlDazJpbQo=';

async function startBridge(portal) {
  const data = await mkdtemp(join(tmpdir(), 'quillon-data-'));
  const args = ['--data', data];
  if (portal) {
    // A fresh installation whose connection settings name the loopback portal.
    const config = { portalUrl: portal.origin, googleClientId: '', updatePublicKey: UPDATE_KEY, updateChannel: 'stable' };
    await writeFile(join(data, 'account-settings.json'), JSON.stringify({ config }));
    args.push('--ca-file', portal.caFile);
  }
  args.push('serve', '--port', '0', '--dist', DIST);
  const child = spawn(BRIDGE, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`quillon-bridge ended with ${code}`)));
    setTimeout(() => reject(new Error('quillon-bridge did not start')), 20_000);
  });
  const { port, token, err } = JSON.parse(first);
  if (err) throw new Error(err);
  return {
    url: `http://127.0.0.1:${port}/?token=${token}`,
    async stop() {
      child.kill('SIGTERM');
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
      await rm(data, { recursive: true, force: true });
    },
  };
}

test(
  'against the real back end a fresh data folder opens the sign-in screen and shows its own refusal',
  async (t) => {
    const bridge = await startBridge();
    try {
      await t.page.goto(bridge.url);
      await t.page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
      const alerts = await t.page.getByRole('alert').allTextContents();
      assert.deepEqual(alerts, [], 'the first status answered a view');
      assert.ok(await t.page.locator('.rl-window-controls').count(), 'the page knows it runs in the desktop program');
      // Without a stored local user the back end refuses the offline sign-in with a message text.
      const answer = await t.page.evaluate(() =>
        window.__QUILLON__.invoke('account_action', { action: 'local_login', input: { email: 'a@b.lk', password: 'x', rememberSession: false } }).then(
          () => 'answered',
          (message) => String(message),
        ),
      );
      assert.notEqual(answer, 'answered');
      assert.match(answer, /\.$/, 'a sentence of the back end');
      await t.shot('real-backend-signin');
    } finally {
      await bridge.stop();
    }
  },
  { skip: notReady },
);

test(
  'against the real back end a portal sign-in leads through onboarding to the workspace and back out',
  async (t) => {
    const portal = await startFakePortal({ id: 'portal-7', name: 'Maren Ostwick', email: 'maren@example.lk' });
    const bridge = await startBridge(portal);
    try {
      await t.page.goto(bridge.url);
      await t.page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
      await t.page.getByLabel('Email address').fill('maren@example.lk');
      await t.page.getByLabel('Password', { exact: true }).fill('portal password');
      await t.page.getByRole('button', { name: 'Sign in to workspace' }).click();

      const card = t.page.getByRole('dialog');
      await card.getByRole('heading', { name: 'Welcome to Corvane Quillon' }).waitFor();
      const login = portal.requests.find((r) => r.path === '/api/quillon/auth/login');
      assert.equal(login.body.email, 'maren@example.lk');
      assert.equal(login.body.password, 'portal password');
      assert.equal(login.body.rememberSession, undefined, 'the back end keeps rememberSession to itself');
      assert.equal(await card.getByLabel('Registered email').inputValue(), 'maren@example.lk');
      await card.getByLabel(/Business \/ institute/).fill('Ceylon Trading');
      await card.getByLabel('Business type *').selectOption('Salon');
      await t.shot('real-backend-onboarding');
      await card.getByRole('button', { name: /Open workspace/ }).click();

      await t.page.locator('.app').waitFor();
      const records = await t.page.evaluate(() => window.__QUILLON__.invoke('workspace_data', {}));
      const business = records.find((r) => r.kind === 'business');
      assert.equal(business.name, 'Ceylon Trading');
      assert.equal(business.business_type, 'salon');
      await t.shot('real-backend-workspace');

      await t.page.getByRole('button', { name: 'Sign out' }).click();
      await t.page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
      assert.ok((await t.page.locator('.rl-status').textContent()).length > 0, 'the sign-out message is shown');
    } finally {
      await bridge.stop();
      await portal.close();
    }
  },
  { skip: notReady },
);
