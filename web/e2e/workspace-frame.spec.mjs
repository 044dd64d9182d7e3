// The workspace frame at a laptop's window size against the real back end: a workspace photo keeps
// the sidebar's card in shape, the record editor keeps the keyboard while a save runs, and no
// workspace notice lies over the editor after a save or a refusal.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { expect, test, testWithRecords } from './fixtures.mjs';

test.use({ viewport: { width: 1280, height: 800 } });

// A landscape photo, the kind a shop owner picks for the workspace.
const PHOTO = fileURLToPath(new URL('../public/guide/settings.jpg', import.meta.url));
const SAVED_TEXT = 'Saved. Your workspace is up to date.';

const style = (locator, property) => locator.evaluate((el, p) => getComputedStyle(el).getPropertyValue(p), property);

async function openPage(page, name) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name, exact: true }).click();
  await expect(page.locator('.page-title h1')).toHaveText(name);
}

// Every button of the open editor, scrolled into view in turn, receives a click at its centre:
// nothing lies over it. Disabled ones count too; they must be seen to be disabled.
async function expectEveryButtonUncovered(editor) {
  const buttons = editor.getByRole('button');
  const count = await buttons.count();
  assert.ok(count >= 3, `the editor shows its buttons (${count})`);
  for (let index = 0; index < count; index += 1) {
    const button = buttons.nth(index);
    await button.scrollIntoViewIfNeeded();
    const hit = await button.evaluate((element) => {
      const box = element.getBoundingClientRect();
      const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return element.contains(top) ? '' : top ? top.outerHTML.slice(0, 120) : 'nothing';
    });
    assert.equal(hit, '', `"${(await button.getAttribute('aria-label')) ?? (await button.innerText())}" is covered`);
  }
}

async function editorShots(page, shot, name) {
  // The header's theme switch sits under the editor's overlay: the theme is set on the root. The
  // headless browser does not run a button's colour transition under the blurred overlay, so
  // transitions are off for the shots.
  await page.emulateMedia({ reducedMotion: 'reduce' });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((chosen) => document.documentElement.setAttribute('data-theme', chosen), theme);
    await shot(`${name}-${theme}`);
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
}

test('a workspace photo keeps the sidebar card 30 px square and its text inside the sidebar', async ({ page, workspace, shots }) => {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('navigation', { name: 'Settings navigation' }).getByRole('button', { name: 'Workspace profile' }).click();
  await expect(page.locator('#settings-section-title')).toHaveText('Workspace profile');
  await page.getByLabel('Choose optional image').setInputFiles(PHOTO);
  await expect(page.getByRole('button', { name: 'Replace image' })).toBeEnabled();
  await page.getByRole('button', { name: 'Save profile' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Workspace profile saved on this device.' })).toBeVisible();

  const photo = page.locator('.sidebar .workspace img.workspace-photo');
  await expect(photo).toHaveAttribute('src', /^data:image\/png;base64,/);
  for (const size of [{ width: 1280, height: 800 }, { width: 1000, height: 700 }, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    const at = `${size.width} × ${size.height}`;
    const box = await photo.boundingBox();
    assert.deepEqual([Math.round(box.width), Math.round(box.height)], [30, 30], `the photo's box at ${at}`);
    assert.equal(await style(photo, 'border-radius'), '9px');
    assert.equal(await style(photo, 'object-fit'), 'cover');
    const sidebar = await page.locator('.sidebar').boundingBox();
    const main = await page.locator('.main').boundingBox();
    for (const text of ['strong', 'small']) {
      const line = await page.locator(`.sidebar .workspace ${text}`).boundingBox();
      assert.ok(line.x + line.width <= sidebar.x + sidebar.width, `the card's ${text} ends inside the sidebar at ${at}`);
      assert.ok(line.x + line.width <= main.x, `the card's ${text} stays clear of the main area at ${at}`);
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await shots('frame-sidebar-photo');
});

test('an account picture stays a 32 px circle beside a workspace photo', async ({ page, context, preview }) => {
  const picture = 'https://lh3.googleusercontent.com/a/maren-ostwick';
  const photo = await readFile(PHOTO);
  await context.route('https://lh3.googleusercontent.com/**', (route) => route.fulfill({ contentType: 'image/jpeg', body: photo }));
  await context.addInitScript(
    (dataUrl) => localStorage.setItem('corvane-quillon-workspace-image', dataUrl),
    `data:image/jpeg;base64,${photo.toString('base64')}`,
  );
  await preview.useBridge({ state: { user: { id: 'g-1', name: 'Maren Ostwick', email: 'maren@example.lk', picture }, businessName: 'Ceylon Trading' } });
  await page.goto(preview.origin + '/');
  const avatars = page.locator('img.account-avatar');
  await expect(avatars).toHaveCount(2); // the header's and the sidebar's profile button
  for (const avatar of await avatars.all()) {
    await expect.poll(() => avatar.evaluate((image) => image.complete && image.naturalWidth > 0)).toBe(true);
    const box = await avatar.boundingBox();
    assert.deepEqual([Math.round(box.width), Math.round(box.height)], [32, 32]);
    assert.equal(await style(avatar, 'border-radius'), '50%');
    assert.equal(await style(avatar, 'object-fit'), 'cover');
  }
  const box = await page.locator('.sidebar img.workspace-photo').boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [30, 30]);
});

test('a customer picture stays a 42 px record avatar in the list', async ({ page, workspace }) => {
  await openPage(page, 'Customers');
  await page.locator('.page-title').getByRole('button', { name: 'New customer' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel(/^Customer \/ Company Name/).fill('Nadeesha Perera');
  await dialog.getByLabel('Choose optional image').setInputFiles(PHOTO);
  await expect(dialog.getByRole('button', { name: 'Replace image' })).toBeEnabled();
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(dialog).toBeHidden();
  const avatar = page.getByRole('row', { name: /Nadeesha Perera/ }).locator('img.record-avatar');
  await expect(avatar).toHaveAttribute('src', /^data:image\/png;base64,/);
  const box = await avatar.boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [42, 42]);
  assert.equal(await style(avatar, 'object-fit'), 'cover');
  assert.equal((await workspace.snapshot()).customers[0].image.startsWith('data:image/png;base64,'), true);
});

test('Tab and Shift+Tab stay inside the record editor while its save is held', async ({ page, workspace }) => {
  await openPage(page, 'Suppliers');
  await page.getByRole('button', { name: 'Add supplier' }).click();
  const editor = page.getByRole('dialog', { name: 'Add supplier' });
  await editor.getByLabel(/^Name/).fill('ACME Traders');

  let release;
  const held = new Promise((resolve) => (release = resolve));
  let saveArrived;
  const arrived = new Promise((resolve) => (saveArrived = resolve));
  await page.route('**/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd === 'workspace_save') {
      saveArrived();
      await held;
    }
    await route.fallback();
  });

  await editor.getByRole('button', { name: 'Save supplier' }).click();
  await arrived;
  await expect(editor.getByRole('button', { name: 'Saving…' })).toBeDisabled();
  await expect(editor.getByLabel(/^Name/)).toBeDisabled();
  const focusInside = () => page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement) ?? false);
  for (const key of ['Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    assert.equal(await focusInside(), true, `${key} during the save leaves the focus in the editor`);
  }

  release();
  await expect(editor).toBeHidden();
  const suppliers = (await workspace.invoke('workspace_data', {})).filter((record) => record.kind === 'supplier');
  assert.deepEqual(suppliers.map((supplier) => supplier.name), ['ACME Traders']);
});

test('after "Save item" the next editor opens without the notice, and every button in it can be clicked', async ({ page, workspace, shot }) => {
  await openPage(page, 'Products & services');
  await page.getByRole('button', { name: 'Add item' }).click();
  let editor = page.getByRole('dialog', { name: 'Add product or service' });
  await editor.getByLabel(/^Name/).fill('Argan hair oil');
  await editor.getByLabel(/Selling price/).fill('1250');
  await editor.getByRole('button', { name: 'Save item' }).click();
  await expect(editor).toBeHidden();
  const toast = page.locator('.workspace-toast');
  await expect(toast).toContainText(SAVED_TEXT);

  await page.getByRole('button', { name: 'Add item' }).click();
  editor = page.getByRole('dialog', { name: 'Add product or service' });
  await expect(editor.getByLabel(/^Name/)).toBeFocused();
  await expect(toast).toHaveCount(0);
  await expectEveryButtonUncovered(editor);
  await editorShots(page, shot, 'frame-editor-after-save');
  // Opening the editor dismissed the earlier notice: it does not come back when the editor closes.
  await editor.getByRole('button', { name: 'Cancel' }).click();
  await expect(editor).toBeHidden();
  await expect(toast).toHaveCount(0);
  assert.equal((await workspace.invoke('workspace_data', {})).filter((record) => record.kind === 'item').length, 1);
});

testWithRecords('a refused quotation shows its message in the editor alone, and the saved one the notice once closed', async ({ page, workspace, shot }) => {
  await workspace.invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Nadeesha Perera', email: '', address: '' } } });
  await workspace.open();
  await openPage(page, 'Quotations');
  await page.getByRole('button', { name: 'New quotation' }).click();
  const editor = page.getByRole('dialog', { name: 'Add quotation' });
  await editor.getByLabel(/Quotation title/).fill('Bridal package');
  await editor.getByLabel(/^Customer/).selectOption({ label: 'Nadeesha Perera' });
  await editor.getByLabel(/Quotation date/).fill('2026-03-10');
  await editor.getByLabel(/Valid until/).fill('2026-03-01');
  await editor.getByLabel('Description').fill('Bridal dressing');
  await editor.getByLabel('Price (LKR)').fill('25000');
  await editor.getByRole('button', { name: 'Save quote' }).click();

  const refusal = 'Choose a valid quotation date and expiry date.';
  await expect(editor.getByRole('alert')).toHaveText(refusal);
  const toast = page.locator('.workspace-toast');
  await expect(toast).toHaveCount(0);
  await expect(page.getByText(refusal)).toHaveCount(1);
  await expectEveryButtonUncovered(editor);
  await editorShots(page, shot, 'frame-editor-after-refusal');

  await editor.getByLabel(/Valid until/).fill('2026-03-31');
  await expect(toast).toHaveCount(0);
  await expectEveryButtonUncovered(editor);
  await editor.getByRole('button', { name: 'Save quote' }).click();
  await expect(editor).toBeHidden();
  await expect(toast).toContainText(SAVED_TEXT);
  await expect(page.getByText(refusal)).toHaveCount(0);
  const quotes = (await workspace.invoke('workspace_data', {})).filter((record) => record.kind === 'quote');
  assert.deepEqual(quotes.map((quote) => [quote.name, quote.due_on]), [['Bridal package', '2026-03-31']]);
});
