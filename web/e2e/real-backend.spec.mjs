// The page against the real back end: quillon-bridge's serve mode runs the program's start-up
// work on a fresh data folder and answers the page's commands through the real command bridge.
// Skipped (and said so) when the tool has not been built.

import assert from 'node:assert/strict';
import { test } from './fixtures.mjs';

test('against the real back end a fresh data folder opens the sign-in screen and shows its own refusal', async ({ page, backend, shot }) => {
  const alerts = await page.getByRole('alert').allTextContents();
  assert.deepEqual(alerts, [], 'the first status answered a view');
  assert.ok(await page.locator('.rl-window-controls').count(), 'the page knows it runs in the desktop program');
  // Without a stored local user the back end refuses the offline sign-in with a message text.
  const answer = await page.evaluate(() =>
    window.__QUILLON__.invoke('account_action', { action: 'local_login', input: { email: 'a@b.lk', password: 'x', rememberSession: false } }).then(
      () => 'answered',
      (message) => String(message),
    ),
  );
  assert.notEqual(answer, 'answered');
  assert.match(answer, /\.$/, 'a sentence of the back end');
  // The same refusal reaches a direct call.
  await assert.rejects(backend.invoke('account_action', { action: 'local_login', input: { email: 'a@b.lk', password: 'x' } }), { message: answer });
  await shot('real-backend-signin');
});

test('against the real back end a portal sign-in leads through onboarding to the workspace and back out', async ({ page, backend, portal, shot }) => {
  await page.getByLabel('Email address').fill('maren@example.lk');
  await page.getByLabel('Password', { exact: true }).fill('portal password');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();

  const card = page.getByRole('dialog');
  await card.getByRole('heading', { name: 'Welcome to Corvane Quillon' }).waitFor();
  const login = portal.requests.find((r) => r.path === '/api/quillon/auth/login');
  assert.equal(login.body.email, 'maren@example.lk');
  assert.equal(login.body.password, 'portal password');
  assert.equal(login.body.rememberSession, undefined, 'the back end keeps rememberSession to itself');
  assert.equal(await card.getByLabel('Registered email').inputValue(), 'maren@example.lk');
  await card.getByLabel(/Business \/ institute/).fill('Ceylon Trading');
  await card.getByLabel('Business type *').selectOption('Salon');
  await shot('real-backend-onboarding');
  await card.getByRole('button', { name: /Open workspace/ }).click();

  await page.locator('.app').waitFor();
  const records = await backend.invoke('workspace_data', {});
  const business = records.find((r) => r.kind === 'business');
  assert.equal(business.name, 'Ceylon Trading');
  assert.equal(business.business_type, 'salon');
  await shot('real-backend-workspace');

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.ok((await page.locator('.rl-status').textContent()).length > 0, 'the sign-out message is shown');
});

test('the workspace fixture opens a signed-up, onboarded workspace on its own back end', async ({ page, workspace, shots }) => {
  await page.locator('.app').waitFor();
  const status = await workspace.invoke('account_action', { action: 'status', input: {} });
  assert.equal(status.user.email, workspace.account.email);
  assert.equal(status.needsOnboarding, false);
  const business = (await workspace.invoke('workspace_data', {})).find((r) => r.kind === 'business');
  assert.equal(business.name, workspace.business.name);
  const snapshot = await workspace.snapshot();
  assert.deepEqual(snapshot.invoices, [], 'a fresh workspace has no invoices');
  await shots('real-backend-workspace-frame');
});
