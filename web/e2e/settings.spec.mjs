// Settings, the guide and the tour in the page against the real back end: preferences reaching the
// next invoice, the profile reaching the sidebar, the tour's steps and its return, the update check
// against a loopback update server, and the local password used for an offline sign-in.

import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { expect, test, testWithRecords } from './fixtures.mjs';
import { minisignKeyPair } from './minisign.mjs';

const sections = [
  ['profile', 'Workspace profile'],
  ['company', 'Business setup'],
  ['preferences', 'Preferences & customize'],
  ['appearance', 'Appearance'],
  ['account', 'Account & security'],
  ['backup', 'Backup & restore'],
  ['updates', 'Updates'],
  ['guide', 'User guide'],
  ['errors', 'Error preview'],
];

const tourTargets = ['.page-title h1', '.page-title .primary', 'nav button[aria-label="Products & services"]', '.page-title .primary', '.page-title .primary', '[aria-label="Open first-time guide"]'];
const tourTitles = ['Check your overview', 'Add a customer', 'Prepare your catalog', 'Create an invoice', 'Record an expense', 'Return to the guide'];

async function openSettings(page, label) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings' }).click();
  if (label) await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: label }).click();
  await expect(page.locator('#settings-section-title')).toHaveText(label ?? /./);
}

// A small opaque PNG of the given colour (what a user's photo file would be).
function pngFile(width, height, [r, g, b]) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.from(Array.from({ length: width }, () => [r, g, b]).flat())]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('IDAT', deflateSync(pixels)), chunk('IEND', Buffer.alloc(0))]);
}

function isoDaysFromToday(days) {
  const date = new Date();
  date.setDate(date.getDate() + days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

for (const [id, label] of sections) {
  test(`the settings section ${label} takes the focus on its title; light and dark`, async ({ page, workspace, shots }) => {
    void workspace;
    await openSettings(page);
    await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: label }).click();
    await expect(page.locator('#settings-section-title')).toHaveText(label);
    await expect(page.locator('#settings-section-title')).toBeFocused();
    await shots(`settings-${id}`);
  });
}

test('the settings search keeps the sections holding every word', async ({ page, workspace, shots }) => {
  void workspace;
  await openSettings(page);
  // The search: every word must occur; a word found nowhere empties the list.
  const search = page.getByLabel('Find a section');
  await search.fill('help keyboard');
  await expect(page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button')).toHaveText(['User guide']);
  await search.fill('theme zebra');
  await expect(page.getByRole('status').filter({ hasText: 'No matching sections.' })).toBeVisible();
  await shots('settings-search-empty');
});

// The width steps: one column with a grid of section buttons, then one column of theme choices.
for (const [width, name] of [[860, 'narrow'], [500, 'phone']]) {
  test(`the settings at ${width} px (${name}); light and dark`, async ({ page, workspace, shots }) => {
    void workspace;
    await openSettings(page);
    await page.setViewportSize({ width, height: 960 });
    await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: 'Appearance' }).click();
    await expect(page.locator('#settings-section-title')).toHaveText('Appearance');
    await shots(`settings-appearance-${name}`);
  });
}

testWithRecords('saving preferences changes the next new invoice’s due date at once', async ({ page, workspace }) => {
  await workspace.invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Ama Perera', email: '', address: '' } } });
  await workspace.open();
  await openSettings(page, 'Preferences & customize');
  await page.getByLabel('Default Invoice Payment Term').selectOption('30');
  await page.getByRole('button', { name: 'Save preferences', exact: true }).click();
  await expect(page.getByText('Preferences successfully saved to this workstation!')).toBeVisible();
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Invoices', exact: true }).click();
  await page.locator('.page-title').getByRole('button', { name: 'New invoice' }).click();
  await expect(page.getByRole('dialog').getByLabel('Payment due date')).toHaveValue(isoDaysFromToday(30));
});

test('the profile name and photo reach the sidebar', async ({ page, workspace, shots }) => {
  await openSettings(page, 'Workspace profile');
  await page.getByLabel('Business display name').fill('Spark Retail Kandy');
  await page.getByLabel('Choose optional image').setInputFiles({ name: 'shop.png', mimeType: 'image/png', buffer: pngFile(40, 30, [40, 120, 200]) });
  await expect(page.getByRole('button', { name: 'Replace image' })).toBeEnabled();
  await page.getByRole('button', { name: 'Save profile' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Workspace profile saved on this device.' })).toBeVisible();
  const card = page.locator('.sidebar .workspace');
  await expect(card.locator('strong')).toHaveText('Spark Retail Kandy');
  await expect(card.locator('img.workspace-photo')).toHaveAttribute('src', /^data:image\/png;base64,/);
  await shots('settings-profile-saved');
  // The photo is remembered on this device: a new mount shows it again. (The name is the account's
  // business name again after the next account answer.)
  await page.reload();
  await expect(page.locator('.sidebar .workspace img.workspace-photo')).toHaveAttribute('src', /^data:image\/png;base64,/);
});

async function themedShot(page, shot, name) {
  for (const theme of ['light', 'dark']) {
    await page.evaluate((chosen) => document.documentElement.setAttribute('data-theme', chosen), theme);
    await shot(`${name}-${theme}`);
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
}

const tourPages = ['Overview', 'Customers', 'Products & services', 'Invoices', 'Expenses', 'Settings'];

// Starts the tour from the Reports page and moves on to step `step` (1 to 6); answers its card.
async function tourAt(page, step) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Reports' }).click();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Reports');
  await page.locator('#quillon-header-tour').click();
  await expect(page.getByRole('dialog', { name: tourTitles[0] })).toBeVisible();
  const card = page.locator('.quillon-tour-card');
  for (let i = 1; i < step; i++) {
    await card.getByRole('button', { name: 'Next' }).click();
    await expect(card.locator('h2')).toHaveText(tourTitles[i]);
  }
  return card;
}

// Where the outline stands, rounded to whole pixels.
const outline = async (page) => {
  const box = await page.locator('.quillon-tour-target').boundingBox();
  return { x: Math.round(box.x), width: Math.round(box.width) };
};

for (let i = 0; i < 6; i++) {
  test(`tour step ${i + 1} of 6 shows ${tourPages[i]} with its element outlined; light and dark`, async ({ page, workspace, shot }) => {
    void workspace;
    const card = await tourAt(page, i + 1);
    await expect(card.locator('h2')).toHaveText(tourTitles[i]);
    await expect(card.locator('small')).toHaveText(`Step ${i + 1} of 6`);
    await expect(page.locator('.breadcrumbs strong')).toHaveText(tourPages[i]);
    await expect(page.locator('.quillon-tour-target')).toBeVisible();
    if (i === 0) await expect(card.getByRole('button', { name: 'Back' })).toBeDisabled();
    else await expect(card.getByRole('button', { name: 'Back' })).toBeEnabled();
    // The outline sits 3 px outside the step's element.
    const target = await page.evaluate((selector) => document.querySelector(selector).getBoundingClientRect().toJSON(), tourTargets[i]);
    await expect.poll(async () => (await outline(page)).x).toBe(Math.round(target.x - 3));
    await expect.poll(async () => (await outline(page)).width).toBe(Math.round(target.width + 6));
    if (i === 3) {
      // A resized window moves the element; the outline follows it.
      await page.setViewportSize({ width: 1100, height: 800 });
      const moved = await page.evaluate((selector) => document.querySelector(selector).getBoundingClientRect().toJSON(), tourTargets[i]);
      assert.notEqual(Math.round(moved.x), Math.round(target.x));
      await expect.poll(async () => (await outline(page)).x).toBe(Math.round(moved.x - 3));
      await page.setViewportSize({ width: 1440, height: 960 });
      await expect.poll(async () => (await outline(page)).x).toBe(Math.round(target.x - 3)); // and back
    }
    await expect(card.getByRole('button', { name: i === 5 ? 'Finish' : 'Next' })).toBeFocused();
    await themedShot(page, shot, `settings-tour-step${i + 1}`);
  });
}

test('the tour from the Reports page visits six steps and comes back to Reports with the focus on its button', async ({ page, workspace }) => {
  void workspace;
  const card = await tourAt(page, 6);
  await card.getByRole('button', { name: 'Finish' }).click();
  await expect(page.locator('.quillon-tour')).toHaveCount(0);
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Reports');
  await expect(page.locator('#quillon-header-tour')).toBeFocused();
});

test('a search typed before the tour stays in force; Escape ends the tour like Exit tour', async ({ page, workspace }) => {
  const nav = page.getByRole('navigation', { name: 'Main navigation' });
  await nav.getByRole('button', { name: 'Customers' }).click();
  const search = page.locator('.content input[type=search]').first();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Customers');
  test.skip((await search.count()) === 0, 'the Customers page has no search field here');
  await search.fill('Perera');
  await page.locator('#quillon-header-tour').click();
  await page.locator('.quillon-tour-card').getByRole('button', { name: 'Next' }).click();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Customers');
  await expect(page.locator('.content input[type=search]').first()).toHaveValue('Perera');
  await page.keyboard.press('Escape');
  await expect(page.locator('.quillon-tour')).toHaveCount(0);
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Customers');
  await expect(page.locator('.content input[type=search]').first()).toHaveValue('Perera');
  await expect(page.locator('#quillon-header-tour')).toBeFocused();
});

test('the guide’s tour returns to the guide’s button', async ({ page, workspace }) => {
  void workspace;
  await openSettings(page, 'User guide');
  await page.locator('#quillon-start-tour').click();
  await expect(page.locator('.quillon-tour-card h2')).toHaveText(tourTitles[0]);
  await page.locator('.quillon-tour-card').getByRole('button', { name: 'Exit tour' }).click();
  await expect(page.locator('#settings-section-title')).toHaveText('User guide');
  await expect(page.locator('#quillon-start-tour')).toBeFocused();
});

// The guide with a search typed into it.
async function searchGuide(page, text) {
  await openSettings(page, 'User guide');
  await page.getByLabel('Search topics, features & instructions').fill(text);
}

test('the guide search finds a topic by a word in it and opens its picture', async ({ page, workspace, shots }) => {
  void workspace;
  await searchGuide(page, '  THERMAL ');
  await expect(page.locator('.software-guide details summary')).toHaveText([/Issuing invoices & recording payments/]);
  await page.locator('.software-guide summary').first().click();
  await expect(page.getByRole('img', { name: 'Invoices screen preview' })).toBeVisible();
  await expect.poll(() => page.getByRole('img', { name: 'Invoices screen preview' }).evaluate((img) => img.naturalWidth)).toBe(1280);
  await shots('settings-guide-topic');
});

test('a guide search found nowhere says so', async ({ page, workspace }) => {
  void workspace;
  await searchGuide(page, 'zebra  ');
  await expect(page.getByRole('status').filter({ hasText: 'No matching topics found for "zebra  ". Try searching for invoice, stock, bill, or backup.' })).toBeVisible();
});

test('a guide topic opens the settings it names', async ({ page, workspace }) => {
  void workspace;
  await searchGuide(page, 'keyboard');
  await page.locator('.software-guide summary').first().click();
  await page.getByRole('button', { name: 'Open Settings' }).click();
  await expect(page.locator('#settings-section-title')).toHaveText('Workspace profile');
});

// Offers version 1.1.0 on the portal, signed with a key this installation does not trust.
function offerRelease(portal) {
  const signer = minisignKeyPair();
  const installer = Buffer.from('#!/bin/sh\nexit 0\n');
  portal.offerRelease({
    version: '1.1.0',
    notes: 'Faster invoice search\nClearer receipts',
    url: `${portal.origin}/download/quillon-installer.run`,
    signature: signer.signBase64(installer, 'version:1.1.0'),
  }, { installer });
}

// Checks for updates and waits for the offered release; answers its panel.
async function checkFindsRelease(page) {
  await page.getByRole('button', { name: 'Check for updates' }).click();
  const release = page.locator('.update-release');
  await expect(release.locator('strong')).toHaveText('Version 1.1.0 is available');
  return release;
}

test('the update check against a loopback update server: up to date, then a newer signed release in place of that message', async ({ page, workspace, portal, shots }) => {
  void workspace;
  await openSettings(page, 'Updates');
  await page.getByRole('button', { name: 'Check for updates' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'You are up to date on this channel.' })).toBeVisible();
  await expect(page.locator('.update-release')).toHaveCount(0);
  offerRelease(portal);
  const release = await checkFindsRelease(page);
  await expect(release.locator('.preserve')).toHaveText('Faster invoice search\nClearer receipts');
  await expect(page.getByRole('status').filter({ hasText: 'up to date' })).toHaveCount(0);
  await shots('settings-updates-release');
});

test('a release found stays shown after a visit to another settings section', async ({ page, workspace, portal }) => {
  void workspace;
  offerRelease(portal);
  await openSettings(page, 'Updates');
  const release = await checkFindsRelease(page);
  await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: 'Account & security' }).click();
  await expect(page.locator('#settings-section-title')).toHaveText('Account & security');
  await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: 'Updates' }).click();
  await expect(release.locator('strong')).toHaveText('Version 1.1.0 is available');
});

test('a release signed with another key than the installation trusts is refused and nothing is installed', async ({ page, workspace, portal }) => {
  void workspace;
  offerRelease(portal);
  await openSettings(page, 'Updates');
  const release = await checkFindsRelease(page);
  await release.getByRole('button', { name: 'Back up & install update' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Download or signature verification failed. Nothing was installed.' })).toBeVisible();
  await expect(release.getByRole('button', { name: 'Back up & install update' })).toBeEnabled();
});

// Creates the local password 'offline secret 1' in Settings, as a user does.
async function createLocalPassword(page) {
  await openSettings(page, 'Account & security');
  await page.getByLabel('New local password').fill('offline secret 1');
  await page.getByLabel('Confirm new password').fill('offline secret 1');
  await page.getByRole('button', { name: 'Create local password' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Local password saved. Sign out to use it on this computer.' })).toBeVisible();
}

test('a local password with a mismatched confirmation sends nothing', async ({ page, workspace }) => {
  await openSettings(page, 'Account & security');
  await expect(page.getByRole('heading', { name: 'Create a local password' })).toBeVisible();
  await page.getByLabel('New local password').fill('offline secret 1');
  await page.getByLabel('Confirm new password').fill('offline secret 2');
  await page.getByRole('button', { name: 'Create local password' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'New passwords do not match.' })).toBeVisible();
  assert.equal((await workspace.invoke('account_action', { action: 'status', input: {} })).hasLocalPassword, false);
});

test('a local password, once created, is changed rather than created', async ({ page, workspace, shots }) => {
  void workspace;
  await createLocalPassword(page);
  await expect(page.getByRole('heading', { name: 'Change local password' })).toBeVisible();
  await expect(page.getByLabel('Current local password')).toBeVisible();
  await shots('settings-account-local-password');
});

test('a local password opens the workspace offline after signing out', async ({ page, workspace }) => {
  await createLocalPassword(page);
  await page.locator('.settings-surface').getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  await page.getByRole('button', { name: 'Use local password on this computer' }).click();
  await page.getByLabel('Email address').fill(workspace.account.email);
  await page.getByLabel('Password', { exact: true }).fill('offline secret 1');
  await page.getByRole('button', { name: 'Open local workspace' }).click();
  await page.locator('.app').waitFor();
  const status = await workspace.invoke('account_action', { action: 'status', input: {} });
  assert.equal(status.user.email, workspace.account.email);
  assert.equal(status.hasLocalPassword, true);
  await openSettings(page, 'Account & security');
  await expect(page.getByRole('status').filter({ hasText: 'Local workspace opened.' })).toBeVisible();
});
