// Onboarding in the browser: the account's answers shown, the lower-cased business type sent,
// and the gate moving on to the workspace.

import assert from 'node:assert/strict';
import { expect, test } from './fixtures.mjs';

for (const theme of ['light', 'dark']) {
  test(`onboarding (${theme}) shows the account's answers and sends the lower-cased type`, async ({ page, context, preview, shot }) => {
    await preview.useBridge({
      state: {
        user: { id: 'u-1', name: 'Maren Ostwick', email: 'maren@example.lk', picture: null },
        needsOnboarding: true,
        businessName: 'Ceylon Trading',
        phone: '+94 77 123 4567',
        country: 'Sri Lanka',
        businessType: 'SALON',
        address: '12 Galle Road\nColombo 3',
      },
    });
    await context.addInitScript((chosen) => localStorage.setItem('corvane-quillon-theme', chosen), theme);
    await page.goto(preview.origin + '/');
    const card = page.getByRole('dialog');
    await card.getByRole('heading', { name: 'Welcome to Corvane Quillon' }).waitFor();
    assert.equal(await card.getByLabel(/Business \/ institute/).inputValue(), 'Ceylon Trading');
    assert.equal(await card.getByLabel(/Full name/).inputValue(), 'Maren Ostwick');
    assert.equal(await card.getByLabel('Registered email').inputValue(), 'maren@example.lk');
    assert.equal(await card.getByLabel('Contact number').inputValue(), '+94 77 123 4567');
    assert.equal(await card.getByLabel('Business type *').inputValue(), 'Salon');
    assert.equal(await card.getByLabel('Full address').inputValue(), '12 Galle Road\nColombo 3');
    assert.match(await card.locator('.onboarding-user-strip').innerText(), /Account:\s*maren@example\.lk\s*Connected/);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
    await shot(`onboarding-${theme}`); // after the entrance animation

    await card.getByLabel('Business type *').selectOption('Other');
    await card.getByLabel('Enter business type').fill('Food Truck');
    await card.getByLabel('Country').fill('');
    await card.getByRole('button', { name: /Open workspace/ }).click();
    await page.locator('.app').waitFor();
    const onboarding = (await preview.calls()).find((c) => c.name === 'account_action' && c.args.action === 'complete_onboarding');
    assert.deepEqual(onboarding.args.input, {
      businessName: 'Ceylon Trading',
      ownerName: 'Maren Ostwick',
      phone: '+94 77 123 4567',
      country: 'Sri Lanka',
      businessType: 'food truck',
      address: '12 Galle Road\nColombo 3',
    });
    assert.equal(await page.evaluate(() => localStorage.getItem('corvane-quillon-business')), 'Ceylon Trading');
    await shot(`workspace-${theme}`);
  });
}

test('signing out from onboarding returns to the sign-in screen with the sign-out message', async ({ page, preview }) => {
  await preview.useBridge({ state: { user: { id: 'u-1', name: 'A', email: 'a@b.lk', picture: null }, needsOnboarding: true } });
  await page.goto(preview.origin + '/');
  await page.getByRole('button', { name: 'Sign in with different account' }).click();
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.equal(await page.locator('.rl-status').textContent(), 'You are signed out. Your records stay on this computer.');
});

for (const theme of ['light', 'dark']) {
  test(`the loading screen (${theme}) stays until the first status answer`, async ({ page, context, preview, shot }) => {
    await preview.useBridge({ holds: ['account_action:status'] });
    await context.addInitScript((chosen) => localStorage.setItem('corvane-quillon-theme', chosen), theme);
    await page.goto(preview.origin + '/');
    await page.getByText('Opening your Corvane workspace…').waitFor();
    await shot(`loading-${theme}`);
    await expect(page.getByText('Opening your Corvane workspace…')).toBeVisible(); // still unanswered
    await expect(page.getByRole('heading', { name: 'Welcome back.' })).toHaveCount(0);
    await preview.release('account_action:status');
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await expect(page.getByText('Opening your Corvane workspace…')).toHaveCount(0);
  });
}
