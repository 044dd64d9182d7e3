// Overview and Reports against the real back end: the figures the pages show are the sums of the
// snapshot the back end answers, the Reports list is exactly the period's issued invoices, and the
// attention panel leads to the invoice.

import { test, testWithRecords, expect } from './fixtures.mjs';

const pad = (n) => String(n).padStart(2, '0');
const iso = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
const daysAgo = (days) => {
  const now = new Date();
  return iso(new Date(now.getFullYear(), now.getMonth(), now.getDate() - days));
};

const TODAY = daysAgo(0);
const MONTH_START = `${TODAY.slice(0, 7)}-01`;
// The last day of the previous month: outside the default range whatever today is.
const LAST_MONTH = iso(new Date(Number(TODAY.slice(0, 4)), Number(TODAY.slice(5, 7)) - 1, 0));

// Records the workspace's history through the back end's own commands and answers the ids.
async function recordHistory(workspace) {
  const mutate = (mutation) => workspace.invoke('mutate', { mutation });
  const customer = async (name) => mutate({ kind: 'SaveCustomer', customer: { id: '', name, email: '', address: '' } });
  const ann = await customer('Ann Perera');
  const bo = await customer('Bo Silva');
  const invoice = async (customer_id, issued_on, due_on, price, issue = true) => {
    const id = await mutate({
      kind: 'SaveInvoice',
      invoice: { id: '', customer_id, issued_on, due_on, notes: '', lines: [{ description: 'Consulting', quantity: '2', price, tax_rate: '10' }] },
    });
    if (issue) await mutate({ kind: 'IssueInvoice', id });
    return id;
  };
  const paid = async (invoice_id, amount, paid_on, method) =>
    mutate({ kind: 'AddPayment', request_id: crypto.randomUUID(), invoice_id, amount, paid_on, method, reference: '' });
  const spent = async (description, amount, paid_on) =>
    mutate({ kind: 'AddExpense', request_id: crypto.randomUUID(), description, category: 'Office', amount, paid_on, method: 'Cash' });

  const old = await invoice(ann, LAST_MONTH, LAST_MONTH, '150.00'); // overdue, outside the range
  const current = await invoice(bo, MONTH_START, TODAY, '200.00');
  const settled = await invoice(ann, TODAY, TODAY, '80.00');
  await invoice(bo, TODAY, TODAY, '999.00', false); // a draft never counts
  const cancelled = await invoice(ann, TODAY, TODAY, '55.00');
  await mutate({ kind: 'CancelInvoice', id: cancelled, reason: 'Entered twice' });
  await paid(settled, '88.00', TODAY, 'Card');
  await paid(current, '120.50', TODAY, 'Cash');
  await paid(old, '40.00', LAST_MONTH, 'Bank transfer');
  await spent('Printer paper', '35.25', TODAY);
  await spent('Old rent', '500.00', LAST_MONTH);
  const voided = await spent('Typo', '77.00', TODAY);
  await mutate({ kind: 'ReverseExpense', id: voided, reason: 'Wrong amount' });
  return { old, current, settled };
}

// The period sums as the pages must show them, computed from the snapshot alone.
function expectedFigures(snapshot, from, to) {
  const inRange = (date) => from <= date && date <= to;
  const issued = snapshot.invoices.filter((i) => i.status === 'Issued');
  const sum = (rows, pick) => rows.reduce((total, row) => total + pick(row), 0);
  const payments = sum(snapshot.payments.filter((p) => inRange(p.paid_on)), (p) => p.amount);
  const expenses = sum(snapshot.expenses.filter((e) => !e.reversed && inRange(e.paid_on)), (e) => e.amount);
  return {
    revenue: sum(issued.filter((i) => inRange(i.issued_on)), (i) => i.subtotal),
    payments,
    expenses,
    net: payments - expenses,
    receivables: sum(issued, (i) => i.total - i.paid),
    periodNumbers: issued.filter((i) => inRange(i.issued_on)).map((i) => i.number),
  };
}

const money = (page, cents) =>
  page.evaluate((value) => new Intl.NumberFormat('en-LK', { style: 'currency', currency: 'LKR' }).format(value / 100), cents);

async function shownFigures(page) {
  await expect(page.locator('.stat strong').first()).not.toHaveText('—');
  const stats = await page.locator('.stat strong').allTextContents();
  const foot = await page.locator('.summary-foot strong').allTextContents();
  return { stats, receivables: foot[0] };
}

async function openPage(page, name) {
  await page.getByRole('navigation').getByRole('button', { name, exact: true }).click();
  await expect(page.locator('.breadcrumbs')).toContainText(name);
}

// The recorded history, and the Overview opened on it.
async function openOverview(page, workspace) {
  const ids = await recordHistory(workspace);
  await workspace.open();
  await page.locator('.overview-clock-hero').waitFor();
  return ids;
}

// Computed style properties of the first element a selector finds.
const look = (page, selector, ...properties) =>
  page.locator(selector).first().evaluate((node, names) => names.map((name) => getComputedStyle(node)[name]), properties);

testWithRecords('the Overview shows the sums of the snapshot', async ({ page, workspace }) => {
  await openOverview(page, workspace);
  const snapshot = await workspace.snapshot();
  const expected = expectedFigures(snapshot, MONTH_START, TODAY);
  expect(expected.revenue).toBeGreaterThan(0);
  expect(expected.net).not.toBe(0);

  const shown = await shownFigures(page);
  expect(shown.stats).toEqual([
    await money(page, expected.revenue),
    await money(page, expected.payments),
    await money(page, expected.expenses),
    await money(page, expected.net),
  ]);
  expect(shown.receivables).toBe(await money(page, expected.receivables));
  const unpaid = snapshot.invoices.filter((i) => i.status === 'Issued' && i.paid < i.total).length;
  await expect(page.locator('.overview-clock-copy p')).toHaveText(`${unpaid} unpaid invoices to keep an eye on. Keep your business moving.`);
  await expect(page.locator('.home-notifications')).toContainText('1 overdue');
});

testWithRecords('the Overview has a flatter frame and a dark clock hero without a shadow; screenshots', async ({ page, workspace, shots, setTheme }) => {
  await openOverview(page, workspace);
  await expect(page.locator('.stat strong').first()).not.toHaveText('—');
  await shots('overview-overview', { fullPage: true });
  expect(await look(page, '.sidebar', 'borderRadius')).toEqual(['17px']);
  await setTheme('dark');
  expect(await look(page, '.overview-clock-hero', 'boxShadow', 'borderTopColor')).toEqual(['none', 'rgb(64, 85, 112)']);
});

testWithRecords('the attention panel opens the overdue invoice', async ({ page, workspace }) => {
  const ids = await openOverview(page, workspace);
  const old = (await workspace.snapshot()).invoices.find((i) => i.id === ids.old);
  const attention = page.locator('.quick-link');
  await expect(attention).toHaveCount(1);
  await expect(attention).toContainText(`${old.number} · due ${old.due_on}`);
  await attention.click();
  await expect(page.locator('.breadcrumbs .current')).toHaveText('Invoices');
  await expect(page.locator('#print-invoice')).toContainText(old.number);
  expect(await look(page, '.sidebar', 'borderRadius')).toEqual(['26px']);
});

test('a customer, an invoice, its payment and an expense entered through the pages show in the Overview as the snapshot sums', async ({ page, workspace }) => {
  const dialog = page.locator('dialog[open]');
  const saved = async (button) => {
    await dialog.getByRole('button', { name: button, exact: true }).click();
    await expect(dialog).toHaveCount(0);
  };
  await openPage(page, 'Customers');
  await page.locator('.page-title').getByRole('button', { name: 'New customer' }).click();
  await page.keyboard.type('Lanka Bakers');
  await saved('Save');

  await openPage(page, 'Overview');
  await page.locator('.page-title').getByRole('button', { name: 'New invoice' }).click();
  const line = dialog.locator('.line-row').first();
  await line.getByLabel('Item description').fill('Wedding cake');
  await line.getByLabel('Qty').fill('2');
  await line.getByLabel('Unit price (LKR)').fill('4500.50');
  await line.getByLabel('Tax %').fill('10');
  await saved('Save draft');
  // The draft opens from the Overview's recent invoices; it is issued and paid on its document.
  await page.locator('.content tbody tr').first().getByRole('button', { name: 'Open' }).click();
  const actions = page.locator('.document-actions');
  await actions.getByRole('button', { name: 'Issue invoice', exact: true }).click();
  await saved('Confirm');
  await actions.getByRole('button', { name: 'Record payment', exact: true }).click();
  await dialog.getByLabel(/^Amount in LKR/).fill('3000.00');
  await dialog.getByRole('combobox', { name: 'Payment method', exact: true }).selectOption('Card');
  await saved('Save');

  await openPage(page, 'Expenses');
  await page.locator('.page-title').getByRole('button', { name: 'Record expense' }).click();
  await page.keyboard.type('Flour');
  await dialog.getByLabel(/^Category/).fill('Supplies');
  await dialog.getByLabel(/^Amount in LKR/).fill('1250.25');
  await saved('Save');

  await openPage(page, 'Overview');
  const snapshot = await workspace.snapshot();
  const expected = expectedFigures(snapshot, MONTH_START, TODAY);
  expect([expected.revenue, expected.payments, expected.expenses]).toEqual([900100, 300000, 125025]);
  const shown = await shownFigures(page);
  expect(shown.stats).toEqual([
    await money(page, expected.revenue),
    await money(page, expected.payments),
    await money(page, expected.expenses),
    await money(page, expected.net),
  ]);
  expect(shown.receivables).toBe(await money(page, expected.receivables));
  await expect(page.locator('.top-sellers li')).toHaveText([`1. Wedding cake${await money(page, 900100)}`]);
  await expect(page.locator('.getting-started > p')).toHaveText('3 of 5 core setup steps complete · Click any step to get started');
});

testWithRecords('Reports lists exactly the issued invoices of the chosen period and its figures follow the range', async ({ page, workspace, shots }) => {
  await openOverview(page, workspace);
  await openPage(page, 'Reports');
  const snapshot = await workspace.snapshot();

  const numbers = () => page.locator('tbody tr td:first-child strong').allTextContents();
  let expected = expectedFigures(snapshot, MONTH_START, TODAY);
  await expect.poll(numbers).toEqual(expected.periodNumbers);
  expect(expected.periodNumbers.length).toBe(2);

  await page.getByLabel('From', { exact: true }).fill(LAST_MONTH);
  expected = expectedFigures(snapshot, LAST_MONTH, TODAY);
  await expect.poll(numbers).toEqual(expected.periodNumbers);
  expect((await shownFigures(page)).stats).toEqual([
    await money(page, expected.revenue),
    await money(page, expected.payments),
    await money(page, expected.expenses),
    await money(page, expected.net),
  ]);
  await shots('overview-reports', { fullPage: true });
});

testWithRecords('a Reports range whose start is after its end shows an error instead of figures and list, and no export', async ({ page, workspace }) => {
  await openOverview(page, workspace);
  await openPage(page, 'Reports');
  await expect(page.locator('table')).toHaveCount(1);
  await page.getByLabel('From', { exact: true }).fill(`${TODAY.slice(0, 4)}-12-31`);
  await page.getByLabel('To', { exact: true }).fill(`${TODAY.slice(0, 4)}-01-01`);
  await expect(page.getByText('Choose a valid date range; the end must be on or after the start.')).toBeVisible();
  await expect(page.locator('table')).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
});

for (const width of [850, 520]) {
  // The history, the page opened at the width on the Overview.
  const openNarrow = async (page, workspace) => {
    await recordHistory(workspace);
    await page.setViewportSize({ width, height: 1000 });
    await workspace.open();
    await page.locator('.overview-clock-hero').waitFor();
  };

  testWithRecords(`the Overview at ${width} px`, async ({ page, workspace, shots }) => {
    await openNarrow(page, workspace);
    const art = await page.locator('.overview-clock-art').evaluate((node) => {
      const style = getComputedStyle(node);
      return { position: style.position, opacity: style.opacity, width: style.width };
    });
    expect(art).toEqual(width === 520 ? { position: 'absolute', opacity: '0.2', width: '150px' } : { position: 'relative', opacity: '1', width: '150px' });
    await shots(`overview-overview-${width}`, { fullPage: true });
  });

  testWithRecords(`Reports at ${width} px`, async ({ page, workspace, shots }) => {
    await openNarrow(page, workspace);
    await openPage(page, 'Reports');
    await shots(`overview-reports-${width}`, { fullPage: true });
  });
}
