// The sign-in screen in the browser: the preview without a bridge, the three modes with the
// bridge stand-in, the theme switch that persists, and screenshots of each look.

import assert from 'node:assert/strict';
import { expect, test } from './fixtures.mjs';

const PREVIEW_TEXT = 'Open the desktop app to connect your account. This preview does not send credentials.';

async function modeTexts(page) {
  const wrap = page.locator('.rl-form-wrap');
  return {
    heading: await wrap.locator('h2').textContent(),
    description: await wrap.locator('.rl-form-description').textContent(),
    google: (await wrap.locator('.rl-google').count()) ? (await wrap.locator('.rl-google').textContent()).trim() : null,
    divider: await wrap.locator('.rl-divider').textContent(),
    minLength: await page.locator('#rl-password').getAttribute('minlength'),
    placeholder: await page.locator('#rl-password').getAttribute('placeholder'),
    note: (await wrap.locator('.rl-offline-note').count()) ? await wrap.locator('.rl-offline-note').textContent() : null,
    submit: (await wrap.locator('.rl-submit').textContent()).trim(),
    foot: await wrap.locator('.rl-form-foot').textContent(),
  };
}

test('the browser preview refuses to send credentials and clears the password', async ({ page, preview, shot }) => {
  await page.goto(preview.origin + '/');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.equal(await page.locator('.rl-window-controls').count(), 0, 'no window buttons in a browser');
  assert.equal(await page.locator('.rl-offline-note').count(), 0, 'no offline note in a browser');
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('secret');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  assert.equal(await page.getByRole('alert').textContent(), PREVIEW_TEXT);
  assert.equal(await page.getByLabel('Password', { exact: true }).inputValue(), '', 'password cleared after a send');
  await shot('signin-preview-error-light');
});

test('the browser preview opens the read-only workspace and goes back to the sign-in', async ({ page, preview, shot }) => {
  await page.goto(preview.origin + '/');
  await page.getByRole('button', { name: 'Explore the read-only preview' }).click();
  await page.getByRole('button', { name: 'Back to sign in' }).waitFor();
  assert.equal(await page.locator('.workspace-window-buttons').count(), 0);
  await shot('workspace-preview-light');
  await page.getByRole('button', { name: 'Back to sign in' }).click();
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
});

// The sign-in screen with the bridge stand-in: a local password exists, and an online sign-in is
// refused as a wrong password would be.
const modesTest = test.extend({
  signIn: async ({ page, preview }, use) => {
    await preview.useBridge({ state: { hasLocalPassword: true }, failures: { 'account_action:login': 'Email or password is incorrect.' } });
    await page.goto(preview.origin + '/');
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await use(page);
  },
});

// Moves to a mode by its button and waits until its heading shows.
async function switchMode(page, button, heading) {
  await page.getByRole('button', { name: button, exact: true }).click();
  await expect(page.locator('.rl-form-wrap h2')).toHaveText(heading);
}

modesTest('the sign-in mode shows its texts', async ({ signIn: page, shot }) => {
  assert.deepEqual(await modeTexts(page), {
    heading: 'Welcome back.',
    description: 'Sign in with your email to open your business workspace.',
    google: 'Sign in with Google',
    divider: 'or continue with email',
    minLength: '1',
    placeholder: 'Enter your password',
    note: 'Sign in online once. Set a local password in Settings to sign in after you sign out.',
    submit: 'Sign in to workspace',
    foot: 'Sign in to open your invoice and expense dashboard.',
  });
  await shot('signin-light');
});

modesTest('the sign-up mode shows its texts and sends nothing for a seven-character password', async ({ signIn: page, preview, shot }) => {
  await switchMode(page, 'Sign up', 'Create your account.');
  const signUp = await modeTexts(page);
  assert.equal(signUp.heading, 'Create your account.');
  assert.equal(signUp.google, 'Sign up with Google');
  assert.equal(signUp.minLength, '8');
  assert.equal(signUp.placeholder, 'Create a password (8+ characters)');
  assert.equal(signUp.foot, 'Create your account to manage invoices and expenses.');
  assert.equal(await page.locator('#rl-password').getAttribute('autocomplete'), 'new-password');
  assert.equal(await page.getByRole('button', { name: 'Use local password on this computer' }).count(), 0);
  // A seven-character password is stopped by the form itself.
  await page.getByLabel('Full name').fill('Maren Ostwick');
  await page.getByLabel('Business name').fill('Ceylon Trading');
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('1234567');
  const before = (await preview.calls()).length;
  await page.locator('.rl-submit').click();
  assert.equal((await preview.calls()).length, before, 'nothing sent for a short sign-up password');
  await shot('signup-light');
});

modesTest('the local-password mode shows its texts', async ({ signIn: page, shot }) => {
  await switchMode(page, 'Use local password on this computer', 'Welcome back offline.');
  assert.deepEqual(await modeTexts(page), {
    heading: 'Welcome back offline.',
    description: 'Use the local password you created in Settings for this computer.',
    google: null,
    divider: 'local password',
    minLength: '1',
    placeholder: 'Enter your local password',
    note: 'This password works only on this computer.',
    submit: 'Open local workspace',
    foot: 'Sign in to open your invoice and expense dashboard.',
  });
  await shot('signin-local-light');
});

modesTest('a refused online sign-in, then a local one, send their actions; an offline account gets no update check', async ({ signIn: page, preview }) => {
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('x');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  await page.getByRole('alert').filter({ hasText: 'Email or password is incorrect.' }).waitFor();
  await switchMode(page, 'Use local password on this computer', 'Welcome back offline.');
  await page.getByLabel('Password', { exact: true }).fill('local secret');
  await page.getByRole('button', { name: 'Open local workspace' }).click();
  await page.locator('.app').waitFor();

  const sent = (await preview.calls()).filter((c) => c.name === 'account_action').map((c) => c.args);
  assert.deepEqual(sent, [
    { action: 'status', input: {} },
    { action: 'login', input: { email: 'owner@shop.lk', password: 'x', rememberSession: true } },
    { action: 'status', input: {} },
    { action: 'local_login', input: { email: 'owner@shop.lk', password: 'local secret', rememberSession: false } },
  ]);
  // An offline account gets no start-up update check.
  assert.equal((await preview.calls()).filter((c) => c.name === 'check_update').length, 0);
});

// The sign-in screen with the bridge stand-in, switched to the dark theme.
const darkTest = test.extend({
  dark: async ({ page, preview }, use) => {
    await preview.useBridge({});
    await page.goto(preview.origin + '/');
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.getByRole('button', { name: 'Dark' }).click();
    await expect(page.locator('.reference-login')).toHaveAttribute('data-login-theme', 'dark');
    await use(page);
  },
});

darkTest('the chosen theme persists over a reload', async ({ dark: page, shot }) => {
  await expect(page.getByRole('button', { name: 'Dark' })).toHaveAttribute('aria-pressed', 'true');
  await shot('signin-dark');
  await page.reload();
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.scrollHeight), 960, 'no scrolling at 1440 × 960');
  assert.equal(await page.locator('.reference-login').getAttribute('data-login-theme'), 'dark');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  assert.deepEqual(
    await page.evaluate(() => [localStorage.getItem('corvane-quillon-theme'), localStorage.getItem('corvane-quillon-login-theme')]),
    ['dark', 'dark'],
  );
  const background = await page.locator('.reference-login').evaluate((el) => getComputedStyle(el).backgroundColor);
  assert.equal(background, 'rgb(14, 18, 27)');
  await switchMode(page, 'Sign up', 'Create your account.');
  await shot('signup-dark');
});

darkTest('the theme chosen at the sign-in is the workspace theme afterwards', async ({ dark: page, shot }) => {
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('x');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  await page.locator('.app').waitFor();
  const workspaceBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(workspaceBackground, 'rgb(32, 37, 47)', 'dark workspace background');
  await shot('workspace-dark');
});

test('window buttons and drag areas send window actions inside the desktop program', async ({ page, preview, shot }) => {
  await preview.useBridge({ state: { hasLocalPassword: true } });
  await page.goto(preview.origin + '/');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  await page.getByRole('button', { name: 'Use local password on this computer' }).click();
  await shot('signin-local-dark-toolbar-light');
  await page.getByRole('button', { name: 'Dark' }).click();
  await shot('signin-local-dark');
  await page.getByRole('button', { name: 'Minimize window' }).click();
  await page.getByRole('button', { name: 'Maximize or restore window' }).click();
  await page.locator('.rl-story h1').click();
  await page.locator('.rl-description').click({ button: 'right' });
  await page.getByRole('button', { name: 'Close window' }).click();
  const actions = (await preview.calls()).filter((c) => c.name === 'auth_window').map((c) => c.args.action);
  assert.deepEqual(actions, ['minimize', 'maximize', 'drag', 'close']);
});
