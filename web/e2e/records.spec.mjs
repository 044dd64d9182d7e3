// The record pages, the record editor and customer statements against the real back end: every
// write goes through workspace_save into a real SQLite file and comes back through workspace_data.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { axeViolations } from './axe.mjs';
import { expect, test, testWithRecords } from './fixtures.mjs';

function today() {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

async function openPage(page, name) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name, exact: true }).click();
  await expect(page.locator('.page-title h1')).toHaveText(name);
}

async function mutate(workspace, mutation) {
  return workspace.invoke('mutate', { mutation });
}

async function addCustomer(workspace, name) {
  return mutate(workspace, { kind: 'SaveCustomer', customer: { id: '', name, email: '', address: '' } });
}

async function addInvoice(workspace, customerId, price, { issue = true } = {}) {
  const id = await mutate(workspace, {
    kind: 'SaveInvoice',
    invoice: { id: '', customer_id: customerId, issued_on: '2026-01-05', due_on: '2026-01-20', notes: '', lines: [{ description: 'Work', quantity: '1', price, tax_rate: '0' }] },
  });
  if (issue) await mutate(workspace, { kind: 'IssueInvoice', id });
  return id;
}

async function records(workspace, kind) {
  return (await workspace.invoke('workspace_data', {})).filter((record) => record.kind === kind);
}

// The editor of the page open on a new record; answers the dialog.
async function openEditor(page, addLabel) {
  await page.getByRole('button', { name: addLabel }).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog).toBeVisible();
  return dialog;
}

// Both themes of an open editor: the header's switch sits under the overlay, so the theme is set on
// the page root directly (the same attribute the switch sets) and put back afterwards.
async function editorShots(page, shot, name) {
  for (const theme of ['light', 'dark']) {
    await page.evaluate((chosen) => document.documentElement.setAttribute('data-theme', chosen), theme);
    await shot(`${name}-${theme}`);
  }
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light'));
}

async function save(dialog, label) {
  await dialog.getByRole('button', { name: label }).click();
  await expect(dialog).toBeHidden();
}

// A record as the page's editor writes it: every default key of a new record, then its own.
async function saveRecord(workspace, kind, fields) {
  const record = {
    id: '', kind, name: '', item_type: 'Product', unit: 'Each', price: '0.00', tax: '0', stock: '0', low_stock: '5',
    customer_id: '', supplier_id: '', issued_on: today(), due_on: today(), amount: '0.00', paid_amount: '0.00',
    status: 'Unpaid', frequency: 'Monthly', lines: [{ description: '', quantity: '1', price: '0.00', tax_rate: '0' }],
    ...fields,
  };
  return workspace.invoke('workspace_save', { record, convert: false });
}

// ACME Traders with a bill of 100.00 of which 40 is paid, then the Supplier bills page.
async function openBills(page, workspace) {
  const supplier = await saveRecord(workspace, 'supplier', { name: 'ACME Traders', email: 'accounts@acme.lk', phone: '+94 11 234 5678', address: '4 Harbour Road\nColombo 1' });
  await saveRecord(workspace, 'bill', { name: 'INV-7781', supplier_id: supplier, supplier_name: 'ACME Traders', category: 'Stock', amount: '100.00', paid_amount: '40', status: 'Partial' });
  await workspace.open();
  await openPage(page, 'Supplier bills');
  return page.getByRole('row', { name: /INV-7781/ });
}

test('a new item starts as a product counted each, and the stock level filters the catalogue', async ({ page, workspace, shot, shots }) => {
  void workspace;
  await openPage(page, 'Products & services');
  const editor = await openEditor(page, 'Add item');
  // Without a business mode new items start as products counted each.
  await expect(editor.getByLabel(/Item classification/)).toHaveValue('Product');
  await expect(editor.getByLabel(/Measurement unit/)).toHaveValue('Each');
  await editor.getByLabel(/^Name/).fill('Argan hair oil');
  await editor.getByLabel(/Item SKU/).fill('PRD-001');
  await editor.getByLabel(/Selling price/).fill('1250');
  await editor.getByLabel(/Tax rate/).fill('8');
  await editor.getByLabel(/Current stock/).fill('3');
  await editor.getByLabel(/Low stock alert/).fill('');
  await editorShots(page, shot, 'records-editor-item');
  await save(editor, 'Save item');
  const row = page.getByRole('row', { name: /Argan hair oil/ });
  await expect(row).toContainText('Low stock (3)');
  await expect(row).toContainText('8% tax');
  await page.getByLabel('Stock level').selectOption('Out');
  await expect(page.getByText('Your products & services start here.')).toBeVisible();
  await page.getByLabel('Stock level').selectOption('Low');
  await expect(row).toBeVisible();
  await page.getByLabel('Stock level').selectOption('All');
  await shots('records-items');
});

test('supplier bills without a supplier lead to Suppliers, where a new supplier is saved with every default key', async ({ page, workspace, shot, shots }) => {
  await openPage(page, 'Supplier bills');
  await expect(page.getByText('Add a supplier in the Suppliers tab before recording a supplier bill.')).toBeVisible();
  await page.getByRole('button', { name: 'Go to suppliers' }).click();
  await expect(page.locator('.page-title h1')).toHaveText('Suppliers');
  const editor = await openEditor(page, 'Add supplier');
  await editor.getByLabel(/^Name/).fill('ACME Traders');
  await editor.getByLabel(/Email address/).fill('accounts@acme.lk');
  await editor.getByLabel(/Phone number/).fill('+94 11 234 5678');
  await editor.getByLabel(/Business address/).fill('4 Harbour Road\nColombo 1');
  await editorShots(page, shot, 'records-editor-supplier');
  await save(editor, 'Save supplier');
  const [supplier] = await records(workspace, 'supplier');
  // A new supplier carries every default key of a new record beside its own.
  assert.equal(supplier.price, '0.00');
  assert.equal(supplier.frequency, 'Monthly');
  assert.equal(supplier.lines.length, 1);
  await shots('records-suppliers');
});

testWithRecords('a supplier bill names its supplier, shows its part payment and is found by the joined search', async ({ page, workspace, shot, shots }) => {
  await saveRecord(workspace, 'supplier', { name: 'ACME Traders', email: 'accounts@acme.lk', phone: '+94 11 234 5678', address: '4 Harbour Road\nColombo 1' });
  await workspace.open();
  await openPage(page, 'Supplier bills');
  const editor = await openEditor(page, 'Add supplier bill');
  await editor.getByLabel(/Bill number/).fill('INV-7781');
  await editor.getByLabel(/Expense \/ Bill category/).fill('Stock');
  await editor.getByLabel(/Bill total amount/).fill('100.00');
  await editor.getByLabel(/Amount already paid/).fill('40');
  await editorShots(page, shot, 'records-editor-bill');
  await save(editor, 'Save bill');
  const bill = page.getByRole('row', { name: /INV-7781/ });
  await expect(bill).toContainText('ACME Traders');
  await expect(bill.locator('.badge.partially-paid')).toContainText('Partial · Bal:');
  await expect(bill.locator('.badge')).toContainText('60.00');
  await page.getByLabel('Search Supplier bills').fill('acme');
  await expect(bill).toBeVisible();
  await page.getByLabel('Search Supplier bills').fill('');
  await shots('records-bills');
});

for (const theme of ['dark', 'light']) {
  testWithRecords(`the Supplier bills page passes axe in the ${theme} theme`, async ({ page, workspace, setTheme }) => {
    const bill = await openBills(page, workspace);
    await expect(bill).toContainText('ACME Traders');
    await setTheme(theme);
    expect(await axeViolations(page, `records-bills-${theme}`), theme).toEqual([]);
  });
}

testWithRecords('a bill is paid through the prompt: a refused answer, then a payment above the balance', async ({ page, workspace }) => {
  const bill = await openBills(page, workspace);
  const answers = ['abc', '100'];
  const seen = [];
  page.on('dialog', async (dialog) => {
    seen.push([dialog.type(), dialog.message(), dialog.defaultValue()]);
    if (dialog.type() === 'prompt') await dialog.accept(answers.shift());
    else await dialog.accept();
  });
  await bill.getByRole('button', { name: 'Pay bill' }).click();
  await expect.poll(() => seen.length).toBe(2);
  assert.equal(seen[0][0], 'prompt');
  assert.match(seen[0][1], /^Record payment for INV-7781 \(Balance: .*60\.00\):\nEnter amount in LKR:$/);
  assert.equal(seen[0][2], '60.00');
  assert.deepEqual(seen[1].slice(0, 2), ['alert', 'Enter a valid payment amount.']);
  await bill.getByRole('button', { name: 'Pay bill' }).click();
  await expect(bill.locator('.badge.paid')).toBeVisible();
  await expect(bill.getByRole('button', { name: 'Pay bill' })).toHaveCount(0);
  const [stored] = await records(workspace, 'bill');
  assert.equal(stored.paid_amount, '140.00');
  assert.equal(stored.status, 'Paid');
  assert.equal(stored.supplier_name, 'ACME Traders');
});

test('Quotations without a customer asks for one first', async ({ page, workspace }) => {
  void workspace;
  await openPage(page, 'Quotations');
  await expect(page.getByText('Add a customer before preparing your first quotation.')).toBeVisible();
});

testWithRecords('a quotation is written with its lines and their total', async ({ page, workspace, shot, shots }) => {
  await addCustomer(workspace, 'Nadeesha Perera');
  await workspace.open();
  await openPage(page, 'Quotations');

  const editor = await openEditor(page, 'New quotation');
  await expect(editor).toHaveClass(/wide/);
  await editor.getByLabel(/Quotation title/).fill('Bridal package');
  await editor.getByLabel('Description').fill('Bridal dressing');
  await editor.getByLabel('Price (LKR)').fill('25000');
  await editor.getByRole('button', { name: 'Add line' }).click();
  await editor.getByLabel('Description').nth(1).fill('Trial session');
  await editor.getByLabel('Price (LKR)').nth(1).fill('');
  await expect(editor.locator('.quote-total')).toContainText('Check item amounts');
  await editor.getByLabel('Price (LKR)').nth(1).fill('5000');
  await expect(editor.locator('.quote-total')).toContainText('30,000.00');
  await editorShots(page, shot, 'records-editor-quote');
  await save(editor, 'Save quote');
  const quote = page.getByRole('row', { name: /Bridal package/ });
  await expect(quote).toContainText('Nadeesha Perera');
  await expect(quote).toContainText('Quotation draft');
  await shots('records-quotes');
});

testWithRecords('a quotation becomes one draft invoice, and opening it again makes no second', async ({ page, workspace }) => {
  const customerId = await addCustomer(workspace, 'Nadeesha Perera');
  await saveRecord(workspace, 'quote', {
    name: 'Bridal package',
    customer_id: customerId,
    lines: [
      { description: 'Bridal dressing', quantity: '1', price: '25000', tax_rate: '0' },
      { description: 'Trial session', quantity: '1', price: '5000', tax_rate: '0' },
    ],
  });
  await workspace.open();
  await openPage(page, 'Quotations');
  const quote = page.getByRole('row', { name: /Bridal package/ });
  await quote.getByRole('button', { name: 'Create invoice' }).click();
  await expect(page.locator('.page-title h1')).toHaveText('Invoices');
  await expect(page.getByText('Invoice draft ready. Review the due date and details before issuing.')).toBeVisible();
  let snapshot = await workspace.snapshot();
  assert.equal(snapshot.invoices.length, 1);
  assert.equal(snapshot.invoices[0].status, 'Draft');
  assert.equal(snapshot.invoices[0].total, 3000000);
  // The Invoices page shows the new draft's document.
  await expect(page.locator('#print-invoice')).toContainText(snapshot.invoices[0].number);
  await expect(page.locator('#print-invoice')).toContainText('Bridal dressing');

  await openPage(page, 'Quotations');
  await expect(quote).toContainText('Converted to invoice');
  await expect(quote.getByRole('button', { name: 'Edit' })).toBeDisabled();
  await quote.getByRole('button', { name: 'Open invoice' }).click();
  await expect(page.locator('.page-title h1')).toHaveText('Invoices');
  await expect(page.locator('#print-invoice')).toContainText(snapshot.invoices[0].number);
  snapshot = await workspace.snapshot();
  assert.equal(snapshot.invoices.length, 1, 'opening the invoice again makes no second one');
});

testWithRecords('a credit note locks once tied to an invoice', async ({ page, workspace, shot, shots }) => {
  const customerId = await addCustomer(workspace, 'Nadeesha Perera');
  await addInvoice(workspace, customerId, '30000', { issue: false });
  const [invoice] = (await workspace.snapshot()).invoices;
  await workspace.open();
  await openPage(page, 'Credit notes');
  const editor = await openEditor(page, 'New credit note');
  await editor.getByLabel(/Credit note #/).fill('CN-001');
  await editor.getByLabel(/Credit amount/).fill('1500');
  await editor.getByLabel(/Reason for credit/).fill('Late start');
  await editorShots(page, shot, 'records-editor-credit-note');
  await save(editor, 'Save credit_note');
  const note = page.getByRole('row', { name: /CN-001/ });
  await expect(note).toContainText('Nadeesha Perera');
  await expect(note.getByRole('button', { name: 'Edit' })).toBeEnabled();
  await note.getByRole('button', { name: 'Edit' }).click();
  await page.getByRole('dialog').getByLabel(/Original Invoice number/).fill(invoice.number);
  await save(page.getByRole('dialog'), 'Save credit_note');
  await expect(note).toContainText(`Inv #${invoice.number}`);
  await expect(note.getByRole('button', { name: 'Edit' })).toBeDisabled();
  await shots('records-credit-notes');
});

testWithRecords('a recurring template is written with its customer, frequency and lines', async ({ page, workspace, shot, shots }) => {
  const customerId = await addCustomer(workspace, 'Nadeesha Perera');
  await addCustomer(workspace, 'Aruni Jayasena');
  await workspace.open();
  await openPage(page, 'Recurring invoices');
  const editor = await openEditor(page, 'New recurring template');
  await editor.getByLabel(/^Customer/).selectOption(customerId);
  await editor.getByLabel(/Template name/).fill('Monthly salon retainer');
  await editor.getByLabel(/Billing frequency/).selectOption('Quarterly');
  await editor.getByLabel('Description').fill('Retainer');
  await editor.getByLabel('Price (LKR)').fill('100.00');
  await editor.getByRole('button', { name: 'Add line' }).click();
  await editor.getByLabel('Description').nth(1).fill('Products');
  await editor.getByLabel('Price (LKR)').nth(1).fill('100.00');
  await editor.getByLabel('Notes & terms').fill('Thank you for staying with us.');
  await editorShots(page, shot, 'records-editor-recurring');
  await save(editor, 'Save recurring');
  const template = page.getByRole('row', { name: /Monthly salon retainer/ });
  await expect(template).toContainText('Quarterly · Next:');
  await expect(template).toContainText('200.00');
  await shots('records-recurring');
  const [stored] = await records(workspace, 'recurring');
  assert.equal(stored.due_on, today(), 'the next billing date starts today');
});

testWithRecords('a recurring template opens a filled new-invoice dialog and writes nothing until it is saved', async ({ page, workspace, shots }) => {
  await addCustomer(workspace, 'Aruni Jayasena');
  const customerId = await addCustomer(workspace, 'Nadeesha Perera');
  await saveRecord(workspace, 'recurring', {
    name: 'Monthly salon retainer',
    customer_id: customerId,
    frequency: 'Quarterly',
    notes: 'Thank you for staying with us.',
    lines: [
      { description: 'Retainer', quantity: '1', price: '100.00', tax_rate: '0' },
      { description: 'Products', quantity: '1', price: '100.00', tax_rate: '0' },
    ],
  });
  await workspace.open();
  await openPage(page, 'Recurring invoices');
  const template = page.getByRole('row', { name: /Monthly salon retainer/ });
  await template.getByRole('button', { name: 'Generate invoice' }).click();
  await expect(page.locator('.page-title h1')).toHaveText('Invoices');
  const dialog = page.getByRole('dialog', { name: 'Create invoice' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole('combobox').first()).toHaveValue(customerId);
  await shots('records-generate-invoice');
  assert.equal((await workspace.snapshot()).invoices.length, 0, 'nothing is written before the dialog is saved');
  await dialog.getByRole('button', { name: 'Save draft' }).click();
  await expect(dialog).toBeHidden();
  const snapshot = await workspace.snapshot();
  assert.equal(snapshot.invoices.length, 1);
  const generated = snapshot.invoices.find((invoice) => invoice.lines[0].description === 'Retainer');
  assert.ok(generated, 'the draft carries the template lines');
  assert.equal(generated.customer_id, customerId);
  assert.equal(generated.notes, 'Thank you for staying with us.');
  assert.equal(generated.issued_on, today());
  assert.equal(generated.total, 20000);
  const [stored] = await records(workspace, 'recurring');
  assert.equal(stored.due_on, today(), 'the next billing date stays as the user set it');
});

test('business setup shows the summary of the saved business record, and its editor saves the details', async ({ page, workspace, shot, shots }) => {
  // Settings → company details → invoice preferences lead to the page of the business record.
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('button', { name: 'Edit company details' }).click();
  await page.getByRole('button', { name: 'Open invoice preferences' }).click();
  await expect(page.locator('.page-title h1')).toHaveText('Business setup');
  const summary = page.locator('.business-summary');
  await expect(summary.getByRole('heading', { name: workspace.business.name })).toBeVisible();
  await expect(summary).toContainText('Not provided');
  await expect(summary).toContainText('No default terms');

  const edit = page.getByRole('button', { name: 'Edit business' });
  await edit.focus();
  await edit.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Edit business details' });
  await expect(editor.getByLabel(/Business name/)).toBeFocused();
  await editor.getByLabel(/Tax \/ Registration number/).fill('VAT-114-778');
  await editor.getByLabel(/Business mode/).selectOption('Salon');
  await editor.getByLabel(/Bank & payment details/).fill('Bank Name: Commercial Bank\nAccount Number: 1002003004');
  await editor.getByLabel(/Default payment terms/).fill('Payment due within 14 days.');
  await editorShots(page, shot, 'records-editor-business');
  await save(editor, 'Save business');
  await expect(edit).toBeFocused();
  await expect(summary).toContainText('Tax number: VAT-114-778');
  await expect(summary).toContainText('Account Number: 1002003004');
  await expect(summary).toContainText('Default terms: Payment due within 14 days.');
  const [business] = await records(workspace, 'business');
  assert.equal(business.business_mode, 'Salon', 'the chosen business mode is saved');
  assert.equal(business.business_type, workspace.business.type, 'the account side of the record is sent back unchanged');
  await shots('records-business');
});

testWithRecords('the salon business mode gives new items their defaults', async ({ page, workspace }) => {
  const [business] = await records(workspace, 'business');
  await workspace.invoke('workspace_save', { record: { ...business, business_mode: 'Salon' }, convert: false });
  await workspace.open();
  await openPage(page, 'Products & services');
  const item = await openEditor(page, 'Add item');
  await expect(item.getByLabel(/Item classification/)).toHaveValue('Service');
  await expect(item.getByLabel(/Measurement unit/)).toHaveValue('Session');
  await expect(item.getByLabel(/Current stock/)).toHaveCount(0);
  await item.getByRole('button', { name: 'Cancel' }).click();
});

test('a store refusal stays in the editor with the typed values, and the focus stays inside it', async ({ page, workspace, shot }) => {
  // Focus stays inside the editor; the refusal of the store stands in its alert with the values kept.
  await openPage(page, 'Suppliers');
  const add = page.getByRole('button', { name: 'Add supplier' });
  await add.click();
  const dialog = page.getByRole('dialog', { name: 'Add supplier' });
  const name = dialog.getByLabel(/^Name/);
  await expect(name).toBeFocused();
  await dialog.getByRole('button', { name: 'Close editor' }).focus();
  await page.keyboard.press('Shift+Tab');
  await expect(dialog.getByRole('button', { name: 'Save supplier' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(dialog.getByRole('button', { name: 'Close editor' })).toBeFocused();
  const long = 'S'.repeat(150);
  await name.fill(long);
  await dialog.getByLabel(/Phone number/).fill('+94 77 000 0000');
  await dialog.getByRole('button', { name: 'Save supplier' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Enter a name of up to 120 characters.');
  await expect(name).toHaveValue(long);
  await expect(dialog.getByLabel(/Phone number/)).toHaveValue('+94 77 000 0000');
  await expect(name).toBeFocused();
  assert.deepEqual(await records(workspace, 'supplier'), []);
  await editorShots(page, shot, 'records-editor-refusal');
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect(add).toBeFocused();
});

// Anura Silva owes 1,000.00 of an issued 1,250.00 (a draft and a cancelled invoice beside it),
// Bimal Fernando nothing; the statement of Anura Silva is open. Answers the issued invoice's id.
async function openStatement(page, workspace) {
  const ann = await addCustomer(workspace, 'Anura Silva');
  await addCustomer(workspace, 'Bimal Fernando');
  const issued = await addInvoice(workspace, ann, '1250.00');
  await mutate(workspace, { kind: 'AddPayment', request_id: crypto.randomUUID(), invoice_id: issued, amount: '250.00', paid_on: '2026-01-06', method: 'Cash', reference: '' });
  await addInvoice(workspace, ann, '99.00', { issue: false });
  const cancelled = await addInvoice(workspace, ann, '50.00', { issue: false });
  await mutate(workspace, { kind: 'CancelInvoice', id: cancelled, reason: 'Entered twice' });
  await workspace.open();

  await openPage(page, 'Customer statements');
  await expect(page.getByText('Choose a customer to see their statement.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Export statement' })).toBeDisabled();
  await page.getByLabel('Choose customer').selectOption({ label: 'Anura Silva' });
  await expect(page.getByRole('row')).toHaveCount(2);
  return issued;
}

async function copyReminder(page, context) {
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.locator('.reminder-card').getByRole('button', { name: 'Copy reminder' }).click();
  await expect(page.getByText('Reminder copied. You can review and send it in your preferred messaging app.')).toBeVisible();
}

testWithRecords('a customer statement lists issued invoices only, with the balance and the reminder', async ({ page, workspace, shots }) => {
  await openStatement(page, workspace);
  const row = page.getByRole('row').nth(1);
  await expect(row).toContainText('1,250.00');
  await expect(row).toContainText('250.00');
  await expect(row).toContainText('1,000.00');
  await expect(page.locator('.statement-summary')).toContainText('1,000.00');
  const card = page.locator('.reminder-card');
  await expect(card).toContainText(`Your current outstanding balance with ${workspace.business.name} is`);
  await shots('statements-reminder');
  expect(await axeViolations(page, 'statements-reminder')).toEqual([]);
});

testWithRecords('Copy reminder puts the reminder on the clipboard', async ({ page, context, workspace }) => {
  await openStatement(page, workspace);
  await copyReminder(page, context);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, new RegExp(`^Hello Anura Silva, your outstanding balance with ${workspace.business.name} is .*1,000\\.00\\. Please let us know`));
});

testWithRecords('Share via WhatsApp opens the reminder with the bank details', async ({ page, context, workspace }) => {
  await openStatement(page, workspace);
  await context.route('https://wa.me/**', (route) => route.fulfill({ body: 'share' }));
  const card = page.locator('.reminder-card');
  const [popup] = await Promise.all([context.waitForEvent('page'), card.getByRole('button', { name: 'Share via WhatsApp' }).click()]);
  const shared = new URL(popup.url());
  assert.equal(shared.searchParams.get('text').split('\n')[3], 'Bank details for payment:');
  await popup.close();
});

testWithRecords('Export statement downloads the statement as CSV', async ({ page, workspace }) => {
  const issued = await openStatement(page, workspace);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export statement' }).click()]);
  assert.equal(download.suggestedFilename(), `customer-statement-${today()}.csv`);
  const text = await readFile(await download.path(), 'utf8');
  assert.equal(
    text,
    '\uFEFF"Invoice","Invoice date","Due date","Total LKR","Paid LKR","Balance LKR"\r\n' +
      `"${(await workspace.snapshot()).invoices.find((i) => i.id === issued).number}","2026-01-05","2026-01-20","1250.00","250.00","1000.00"`,
  );
});

testWithRecords('choosing a customer without issued invoices clears the copy notice and shows no reminder', async ({ page, context, workspace, shots }) => {
  await openStatement(page, workspace);
  await copyReminder(page, context);
  await page.getByLabel('Choose customer').selectOption({ label: 'Bimal Fernando' });
  await expect(page.getByText('No issued invoices for this customer.')).toBeVisible();
  await expect(page.locator('.reminder-card')).toHaveCount(0);
  await expect(page.getByText(/Reminder copied/)).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Export statement' })).toBeDisabled();
  await shots('statements-empty');
});
