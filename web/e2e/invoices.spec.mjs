// The Invoices and Payments pages against the real back end: an invoice taken from draft to paid
// through the page's own buttons, cancelling, duplicating, the filtered list, the overdue link,
// the payment history's links and the receipt layout. The store's answers are read back.

import { axeViolations } from './axe.mjs';
import { expect, test, testWithRecords } from './fixtures.mjs';

const money = (cents) => new Intl.NumberFormat('en-LK', { style: 'currency', currency: 'LKR' }).format(cents / 100);

function localDate(offsetDays = 0) {
  const d = new Date();
  d.setDate(d.getDate() + offsetDays);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

function helpers(page) {
  const dialog = page.locator('dialog[open]');
  const actions = page.locator('.document-actions');
  return {
    dialog,
    actions,
    document: page.locator('#print-invoice'),
    async goTo(name) {
      await page.getByRole('navigation').getByRole('button', { name, exact: true }).click();
      await expect(page.locator('.breadcrumbs strong')).toHaveText(name);
    },
    action: (name) => actions.getByRole('button', { name, exact: true }),
    field: (label) => dialog.getByLabel(new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}\\*?$`)),
    row: (text) => page.getByRole('row').filter({ hasText: text }),
    async save(label = 'Save') {
      await dialog.getByRole('button', { name: label, exact: true }).click();
      await expect(dialog).toHaveCount(0);
      await expect(page.locator('.workspace-toast')).toContainText('Saved on this device.');
    },
    status: () => page.locator('.invoice-dates p').filter({ hasText: 'Status' }).locator('strong'),
  };
}

// Ledger records written straight through the back end, for the tests that start from them.
async function seed(workspace, { customers = ['Tea House of Kandy'], invoices = [] } = {}) {
  const mutate = (mutation) => workspace.invoke('mutate', { mutation });
  const customerIds = [];
  for (const name of customers) {
    customerIds.push(await mutate({ kind: 'SaveCustomer', customer: { id: '', name, email: '', address: '' } }));
  }
  const invoiceIds = [];
  for (const spec of invoices) {
    const id = await mutate({
      kind: 'SaveInvoice',
      invoice: {
        id: '',
        customer_id: customerIds[spec.customer ?? 0],
        issued_on: spec.issued_on ?? localDate(),
        due_on: spec.due_on ?? localDate(14),
        notes: '',
        lines: [{ description: spec.description ?? 'Consulting', quantity: spec.quantity ?? '1', price: spec.price ?? '100.00', tax_rate: spec.tax_rate ?? '0' }],
      },
    });
    if (spec.issue) await mutate({ kind: 'IssueInvoice', id, reason: '' });
    for (const [index, amount] of (spec.payments ?? []).entries()) {
      await mutate({
        kind: 'AddPayment',
        request_id: crypto.randomUUID(),
        invoice_id: id,
        amount,
        paid_on: spec.issued_on ?? localDate(),
        method: 'Cash',
        reference: `SLIP-${index + 1}`,
      });
    }
    invoiceIds.push(id);
  }
  return { customerIds, invoiceIds };
}

testWithRecords('a draft is written through the dialog and edited on its document', async ({ page, workspace }) => {
  const h = helpers(page);
  await seed(workspace, { customers: ['Tea House of Kandy'] });
  await workspace.open();
  await h.goTo('Invoices');
  await page.locator('.page-title').getByRole('button', { name: 'New invoice' }).click();
  const line = h.dialog.locator('.line-row').first();
  await line.getByLabel('Item description').fill('Ceylon tea, 1 kg');
  await line.getByLabel('Qty').fill('2');
  await line.getByLabel('Unit price (LKR)').fill('1.25');
  await line.getByLabel('Tax %').fill('8');
  await h.save('Save draft');

  await h.row('Tea House of Kandy').getByRole('button', { name: 'Open' }).click();
  await expect(h.document).toHaveClass('invoice-paper');
  await expect(h.document.locator('h2')).toHaveText('DRAFT INVOICE');
  await expect(h.document.locator('tbody tr')).toHaveText([`Ceylon tea, 1 kg2${money(125)}8%${money(270)}`]);
  await expect(h.actions.getByRole('button')).toHaveText([
    'Back to invoices', 'Duplicate as draft', 'WhatsApp', 'Email', 'Thermal POS receipt', 'Print Invoice',
    'Edit draft', 'Issue invoice', 'Cancel invoice',
  ]);

  await h.action('Edit draft').click();
  await expect(h.dialog.getByRole('heading', { name: 'Edit draft' })).toBeVisible();
  await h.dialog.locator('.line-row').first().getByLabel('Qty').fill('4000');
  await h.save('Save draft');
  await expect(h.document.locator('.invoice-totals .total strong')).toHaveText(money(540000));
});

// Tea House of Kandy's invoice for 4000 × Ceylon tea at 1.25 and 8 % tax (5,400.00), issued or
// not and with the payments given, opened on its document.
async function openTeaInvoice(page, workspace, { issue = true, payments = [] } = {}) {
  await seed(workspace, { invoices: [{ issue, payments, description: 'Ceylon tea, 1 kg', quantity: '4000', price: '1.25', tax_rate: '8' }] });
  await workspace.open();
  await helpers(page).goTo('Invoices');
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  await expect(helpers(page).document.locator('.invoice-totals .total strong')).toHaveText(money(540000));
}

testWithRecords('a draft is issued after its confirmation', async ({ page, workspace }) => {
  const h = helpers(page);
  await openTeaInvoice(page, workspace, { issue: false });
  await h.action('Issue invoice').click();
  const [draft] = (await workspace.snapshot()).invoices;
  await expect(h.dialog.getByRole('heading', { name: `Issue ${draft.number}?` })).toBeVisible();
  await h.save('Confirm');
  await expect(h.document.locator('h2')).toHaveText('INVOICE');
  await expect(h.status()).toHaveText('Issued');
});

testWithRecords('an issued invoice is part paid from its balance', async ({ page, workspace }) => {
  const h = helpers(page);
  await openTeaInvoice(page, workspace);
  await h.action('Record payment').click();
  await expect(h.field('Amount in LKR')).toHaveValue('5400.00');
  await h.field('Amount in LKR').fill('2000');
  await h.field('Transaction reference (optional)').fill('BOC-7781');
  await h.save();
  await expect(h.status()).toHaveText('Partially Paid');
  await expect(h.action('Record payment')).toBeVisible();
  await expect(h.action('Cancel invoice')).toHaveCount(0);
  await expect(h.document.locator('.invoice-totals p').last()).toHaveText(`Balance due${money(340000)}`);
  expect((await workspace.snapshot()).payments.map((p) => [p.amount, p.reference])).toEqual([[200000, 'BOC-7781']]);
});

testWithRecords('a part-paid invoice is paid in full; screenshots and axe', async ({ page, workspace, shots }) => {
  const h = helpers(page);
  await openTeaInvoice(page, workspace, { payments: ['2000'] });
  await expect(h.status()).toHaveText('Partially Paid');
  await h.action('Record payment').click();
  await expect(h.field('Amount in LKR')).toHaveValue('3400.00');
  await h.save();
  await expect(h.status()).toHaveText('Paid');
  await expect(h.action('Record payment')).toHaveCount(0);
  await expect(h.action('Cancel invoice')).toHaveCount(0);
  await expect(h.document.locator('.invoice-totals p').last()).toHaveText(`Balance due${money(0)}`);
  await shots('invoices-document-a4');
  expect(await axeViolations(page, 'invoices-document-a4')).toEqual([]);

  const [paid] = (await workspace.snapshot()).invoices;
  expect(paid).toMatchObject({ status: 'Issued', total: 540000, paid: 540000 });
  expect((await workspace.snapshot()).payments.map((p) => [p.amount, p.reference])).toEqual(
    expect.arrayContaining([[200000, 'SLIP-1'], [340000, '']]),
  );
});

testWithRecords('the receipt layout toggles and prints as a receipt', async ({ page, workspace, shots }) => {
  const h = helpers(page);
  await seed(workspace, { invoices: [{ issue: true, price: '100.00', payments: ['40'] }] });
  await workspace.open();
  await h.goTo('Invoices');
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  await h.action('Thermal POS receipt').click();
  await expect(h.document).toHaveClass('thermal-receipt');
  await expect(h.document.locator('.thermal-title')).toHaveText('SALES RECEIPT');
  await expect(h.document.locator('.thermal-totals .row').last()).toHaveText(`Balance:${money(6000)}`);
  await expect(h.document.locator('.thermal-footer')).toContainText('*** THANK YOU FOR YOUR BUSINESS ***');
  await expect(h.action('Print Receipt')).toBeVisible();
  await shots('invoices-document-thermal');
  // The layout holds while moving between invoices, and the toggle brings A4 back.
  await h.action('Back to invoices').click();
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  await expect(h.document).toHaveClass('thermal-receipt');
  await h.action('Standard A4 invoice').click();
  await expect(h.document).toHaveClass('invoice-paper');
  await expect(h.action('Print Invoice')).toBeVisible();
});

testWithRecords('a draft is cancelled with a reason', async ({ page, workspace }) => {
  const h = helpers(page);
  await seed(workspace, { invoices: [{}] });
  await workspace.open();
  await h.goTo('Invoices');
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  await h.action('Cancel invoice').click();
  const [draft] = (await workspace.snapshot()).invoices;
  await expect(h.dialog.getByRole('heading', { name: `Cancel ${draft.number}?` })).toBeVisible();
  await h.field('Reason').fill('Customer changed the order');
  await h.save('Confirm');
  await expect(h.document.locator('h2')).toHaveText('CANCELLED INVOICE');
  await expect(h.document.locator('.invoice-totals p').last()).toHaveText('Balance dueCancelled');
  for (const name of ['Edit draft', 'Issue invoice', 'Record payment', 'Cancel invoice']) {
    await expect(h.action(name)).toHaveCount(0);
  }
  await h.action('Back to invoices').click();
  await expect(h.row(draft.number).locator('td').nth(4)).toHaveText('—');
  await expect(h.row(draft.number).locator('.badge')).toHaveText('Cancelled');
  expect((await workspace.snapshot()).invoices[0].status).toBe('Cancelled');
});

testWithRecords('an issued invoice is duplicated as a new draft that is not opened by itself', async ({ page, workspace }) => {
  const h = helpers(page);
  await seed(workspace, { invoices: [{ issue: true, description: 'Window cleaning', price: '75.50', issued_on: localDate(-20), due_on: localDate(-5) }] });
  await workspace.open();
  await h.goTo('Invoices');
  await page.getByRole('button', { name: 'Open', exact: true }).click();
  const shown = await h.document.locator('.invoice-top strong').textContent();
  await h.action('Duplicate as draft').click();
  await expect(h.dialog.getByRole('heading', { name: 'Create invoice' })).toBeVisible();
  await expect(h.dialog.locator('.line-row').first().getByLabel('Item description')).toHaveValue('Window cleaning');
  await expect(h.field('Invoice date')).toHaveValue(localDate());
  await expect(h.field('Payment due date')).toHaveValue(localDate());
  await h.save('Save draft');
  await expect(h.document.locator('.invoice-top strong')).toHaveText(shown);

  const invoices = (await workspace.snapshot()).invoices;
  expect(invoices.map((i) => i.status)).toEqual(['Draft', 'Issued']);
  expect(invoices[0]).toMatchObject({ issued_on: localDate(), due_on: localDate(), total: 7550, lines: invoices[1].lines });
});

testWithRecords('an invoice opened from a filtered list goes back to the whole list', async ({ page, workspace, shots }) => {
  const h = helpers(page);
  await seed(workspace, {
    customers: ['Tea House of Kandy', 'Arugam Surf Co'],
    invoices: [{ customer: 0 }, { customer: 1, issue: true }, { customer: 1, issue: true, payments: ['10'] }],
  });
  await workspace.open();
  await h.goTo('Invoices');
  const rows = page.locator('tbody tr[aria-rowindex]');
  await expect(rows).toHaveCount(3);
  await shots('invoices-list');
  await page.getByRole('combobox', { name: 'Invoice status' }).selectOption('Partially Paid');
  await page.getByRole('searchbox', { name: 'Search invoices' }).fill('ARUGAM');
  await expect(rows).toHaveCount(1);
  await expect(rows.locator('.badge')).toHaveClass('badge partially-paid');
  await rows.getByRole('button', { name: 'Open' }).click();
  await expect(h.status()).toHaveText('Partially Paid');
  await h.action('Back to invoices').click();
  await expect(page.getByRole('combobox', { name: 'Invoice status' })).toHaveValue('All');
  await expect(page.getByRole('searchbox', { name: 'Search invoices' })).toHaveValue('');
  await expect(rows).toHaveCount(3);
  await page.getByRole('searchbox', { name: 'Search invoices' }).fill('inv-000');
  await expect(rows).toHaveCount(3);
  await page.getByRole('searchbox', { name: 'Search invoices' }).fill('nobody');
  await expect(page.getByText('No invoices to show.')).toBeVisible();
  await expect(page.getByText('Create an invoice or adjust your filters.')).toBeVisible();
  expect(await axeViolations(page, 'invoices-list-empty')).toEqual([]);
});

testWithRecords('the overdue notification opens the list filtered to Overdue', async ({ page, workspace }) => {
  const h = helpers(page);
  await seed(workspace, {
    invoices: [
      { issue: true, issued_on: localDate(-30), due_on: localDate(-1) },
      { issue: true, issued_on: localDate(-30), due_on: localDate(-2), payments: ['5'] },
      { issue: true },
      {},
    ],
  });
  await workspace.open();
  await page.locator('.home-notifications').click();
  await page.getByRole('button', { name: 'View overdue invoices →' }).click();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Invoices');
  await expect(page.getByRole('combobox', { name: 'Invoice status' })).toHaveValue('Overdue');
  const badges = page.locator('tbody tr[aria-rowindex] .badge');
  await expect(badges).toHaveText(['Overdue', 'Overdue']);
});

test('the payment history opens the document of each payment', async ({ page, workspace, shots }) => {
  const h = helpers(page);
  await h.goTo('Payments');
  await expect(page.getByText('No payments recorded yet.')).toBeVisible();
  await seed(workspace, {
    customers: ['Tea House of Kandy', 'Arugam Surf Co'],
    invoices: [
      { customer: 0, issue: true, payments: ['12.50'], issued_on: localDate(-3) },
      { customer: 1, issue: true, payments: ['30'], issued_on: localDate(-1) },
    ],
  });
  await workspace.open();
  await h.goTo('Payments');
  const rows = page.locator('tbody tr[aria-rowindex]');
  const [first, second] = (await workspace.snapshot()).invoices.slice().reverse();
  await expect(rows).toHaveText([
    `${localDate(-1)}${second.number}CashSLIP-1${money(3000)}`,
    `${localDate(-3)}${first.number}CashSLIP-1${money(1250)}`,
  ]);
  await shots('invoices-payments');
  expect(await axeViolations(page, 'invoices-payments')).toEqual([]);
  await page.getByRole('button', { name: first.number, exact: true }).click();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Invoices');
  await expect(h.document.locator('.invoice-top strong')).toHaveText(first.number);
  await expect(h.document.getByRole('heading', { name: 'Tea House of Kandy' })).toBeVisible();
});
