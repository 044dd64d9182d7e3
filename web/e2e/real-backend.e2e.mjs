// The page against the real back end: quillon-bridge's serve mode runs the program's start-up
// work on a fresh data folder and answers the page's commands through the real command bridge.
// Skipped (and said so) when the tool has not been built.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { DIST, test } from './harness.mjs';

export const BRIDGE = fileURLToPath(new URL('../../build/desktop/tools/bridge/quillon-bridge', import.meta.url));

async function startBridge() {
  const data = await mkdtemp(join(tmpdir(), 'quillon-data-'));
  const child = spawn(BRIDGE, ['--data', data, 'serve', '--port', '0', '--dist', DIST], { stdio: ['pipe', 'pipe', 'inherit'] });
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
      assert.equal(await t.page.getByRole('alert').count(), 0, 'the first status answered a view');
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
  { skip: () => (existsSync(BRIDGE) ? '' : 'quillon-bridge is not built') },
);
