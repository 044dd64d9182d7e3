// The workspace frame against the real back end: its screenshots and axe in both themes, the
// notification summary, the shortcuts dialog and the Alt+Shift shortcuts from the keyboard.

import { axeViolations } from './axe.mjs';
import { expect, test, testWithRecords } from './fixtures.mjs';

const currentPage = (page) => page.locator('.breadcrumbs .current');

// Ann Perera with an issued invoice that is overdue; the page opened again to show it.
async function seedOverdue(page, workspace) {
  const customer = await workspace.invoke('mutate', {
    mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Ann Perera', email: 'ann@perera.lk', address: 'Colombo' } },
  });
  const overdue = await workspace.invoke('mutate', {
    mutation: {
      kind: 'SaveInvoice',
      invoice: { id: '', customer_id: customer, issued_on: '2026-01-05', due_on: '2026-01-19', notes: '', lines: [{ description: 'Tea', quantity: '2', price: '150.00', tax_rate: '0' }] },
    },
  });
  await workspace.invoke('mutate', { mutation: { kind: 'IssueInvoice', id: overdue } });
  await workspace.open();
  await expect(page.locator('.home-notifications')).toContainText('1 overdue');
}

// The frame as it opens, with its notifications open, and with its shortcuts dialog open (which
// Escape closes).
const FRAME_VIEWS = [
  { name: 'shell-frame', title: 'the frame' },
  {
    name: 'shell-notifications',
    title: 'the notifications',
    async open(page) {
      await page.locator('.home-notifications').click();
      await expect(page.getByRole('button', { name: 'View overdue invoices →' })).toBeVisible();
    },
  },
  {
    name: 'shell-shortcuts',
    title: 'the shortcuts dialog',
    async open(page) {
      await page.getByRole('button', { name: 'Shortcuts' }).click();
      await expect(page.locator('dialog.workspace-shortcuts-dialog')).toBeVisible();
    },
    async close(page) {
      await page.keyboard.press('Escape');
      await expect(page.locator('dialog.workspace-shortcuts-dialog')).toBeHidden();
    },
  },
];

for (const theme of ['light', 'dark']) {
  for (const view of FRAME_VIEWS) {
    testWithRecords(`${view.title} passes axe in the ${theme} theme; screenshot`, async ({ page, workspace, setTheme, shot }) => {
      await seedOverdue(page, workspace);
      await setTheme(theme);
      await view.open?.(page);
      await shot(`${view.name}-${theme}`);
      expect(await axeViolations(page, `${view.name}-${theme}`)).toEqual([]);
      await view.close?.(page);
    });
  }
}

testWithRecords('the overdue notification leads to the invoices', async ({ page, workspace }) => {
  await seedOverdue(page, workspace);
  await page.locator('.home-notifications').click();
  await page.getByRole('button', { name: 'View overdue invoices →' }).click();
  await expect(currentPage(page)).toHaveText('Invoices');
});

test('Alt+Shift shortcuts follow the physical key and stay away from fields and open dialogs', async ({ page, workspace }) => {
  void workspace;
  await page.keyboard.press('Alt+Shift+KeyC');
  await expect(currentPage(page)).toHaveText('Customers');
  await page.getByRole('searchbox', { name: 'Search customers' }).or(page.getByLabel('Search customers')).first().focus();
  await page.keyboard.press('Alt+Shift+KeyX');
  await expect(currentPage(page)).toHaveText('Customers');
  await page.locator('.page-title h1').click();
  await page.keyboard.press('Alt+Shift+KeyX');
  await expect(currentPage(page)).toHaveText('Expenses');
  await page.keyboard.press('Alt+Shift+KeyN');
  await expect(page.locator('dialog[open]').getByRole('heading', { name: 'New customer' })).toBeVisible();
  await page.keyboard.press('Alt+Shift+KeyO');
  await expect(currentPage(page)).toHaveText('Expenses');
  await page.locator('dialog[open]').getByRole('button', { name: 'Cancel' }).click();
  await page.keyboard.press('Control+Alt+Shift+KeyO');
  await expect(currentPage(page)).toHaveText('Expenses');
  await page.keyboard.press('Alt+Shift+KeyK');
  await expect(page.locator('dialog.workspace-shortcuts-dialog')).toBeVisible();
  await page.keyboard.press('Alt+Shift+KeyO');
  await expect(currentPage(page)).toHaveText('Expenses');
});
