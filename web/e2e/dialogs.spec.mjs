// The workspace dialog and the Customers and Expenses pages against the real back end: every
// change goes through the page's own buttons and fields, the store's answers are read back.

import { axeViolations } from './axe.mjs';
import { expect, test, testWithRecords } from './fixtures.mjs';

const money = (cents) => new Intl.NumberFormat('en-LK', { style: 'currency', currency: 'LKR' }).format(cents / 100);

function helpers(page) {
  const dialog = page.locator('dialog[open]');
  return {
    dialog,
    async goTo(name) {
      await page.getByRole('navigation').getByRole('button', { name, exact: true }).click();
      await expect(page.locator('.breadcrumbs strong')).toHaveText(name);
    },
    pageButton: (name) => page.locator('.page-title').getByRole('button', { name }),
    // A required field's label ends with its mark "*", which is not part of its accessible name.
    field: (label) => dialog.getByLabel(new RegExp(`^${label.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}\\*?$`)),
    select: (label) => dialog.getByRole('combobox', { name: label, exact: true }),
    notice: () => page.locator('.workspace-toast'),
    async save(label = 'Save') {
      await dialog.getByRole('button', { name: label, exact: true }).click();
      await expect(dialog).toHaveCount(0);
      await expect(page.locator('.workspace-toast')).toContainText('Saved on this device.');
    },
  };
}

// Opens an issued invoice on the Invoices page and starts recording a payment against it.
async function openPayment(page, number) {
  await page.getByRole('row').filter({ hasText: number }).getByRole('button', { name: 'Open' }).click();
  await page.getByRole('button', { name: 'Record payment' }).click();
}

async function addCustomer(page, { name, email = '', address = '' }) {
  const h = helpers(page);
  await h.pageButton('New customer').click();
  await expect(h.dialog.getByRole('heading', { name: 'New customer' })).toBeVisible();
  await expect(h.field('Customer / Company Name')).toBeFocused();
  await page.keyboard.type(name);
  if (email) await h.field('Email address').fill(email);
  if (address) await h.field('Billing address').fill(address);
  await h.save();
  await expect(page.getByRole('row').filter({ hasText: name })).toHaveCount(1);
}

test('a first invoice leads to the customers, whose dialog adds them', async ({ page, workspace }) => {
  void workspace;
  const h = helpers(page);
  await h.pageButton('New invoice').click();
  await expect(page.locator('.breadcrumbs strong')).toHaveText('Customers');
  await expect(h.dialog.getByRole('heading', { name: 'New customer' })).toBeVisible();
  await expect(h.notice()).toHaveCount(0); // hidden while the dialog is open
  await h.dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(h.dialog).toHaveCount(0);
  await expect(h.notice()).toContainText('Add a customer first, then create an invoice.');

  await addCustomer(page, { name: 'Tea House of Kandy', email: 'orders@teahouse.lk', address: '4 Temple Street\nKandy' });
  await addCustomer(page, { name: 'Arugam Surf Co', email: 'hello@arugam.lk' });
});

testWithRecords('a new invoice starts at the first customer and shows live totals up to the saved draft', async ({ page, workspace }) => {
  for (const customer of [
    { name: 'Tea House of Kandy', email: 'orders@teahouse.lk', address: '4 Temple Street\nKandy' },
    { name: 'Arugam Surf Co', email: 'hello@arugam.lk', address: '' },
  ]) {
    await workspace.invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', ...customer } } });
  }
  await workspace.open();
  const h = helpers(page);
  await h.goTo('Overview');
  await h.pageButton('New invoice').click();
  await expect(h.dialog.getByRole('heading', { name: 'Create invoice' })).toBeVisible();
  // The first customer in the store's order is chosen.
  await expect(h.select('Customer')).toHaveValue((await workspace.snapshot()).customers[0].id);
  await h.select('Customer').selectOption({ label: 'Tea House of Kandy' });
  const save = h.dialog.getByRole('button', { name: 'Save draft' });
  await expect(save).toBeDisabled();
  const row = (n) => h.dialog.locator('.line-row').nth(n);
  await row(0).getByLabel('Item description').fill('Paper clips');
  await row(0).getByLabel('Qty').fill('3');
  await row(0).getByLabel('Unit price (LKR)').fill('0.10');
  await row(0).getByLabel('Tax %').fill('15');
  const totals = h.dialog.locator('.calculation');
  await expect(totals).toContainText(`Subtotal ${money(30)}`);
  await expect(totals).toContainText(`Tax ${money(5)}`);
  await expect(totals).toContainText(`Total ${money(35)}`);
  await expect(save).toBeEnabled();

  await h.dialog.getByRole('button', { name: 'Add another line item' }).click();
  await row(1).getByLabel('Item description').fill('Ceylon tea, 1 kg');
  await row(1).getByLabel('Qty').fill('2');
  await row(1).getByLabel('Unit price (LKR)').fill('.5');
  await expect(totals).toContainText('Check amounts');
  await expect(save).toBeDisabled();
  await row(1).getByLabel('Unit price (LKR)').fill('1250');
  await expect(totals).toContainText(`Total ${money(250035)}`);
  await h.save('Save draft');

  const [invoice] = (await workspace.snapshot()).invoices;
  expect(invoice).toMatchObject({ status: 'Draft', customer_name: 'Tea House of Kandy', subtotal: 250030, tax: 5, total: 250035 });
  expect(invoice.lines).toEqual([
    { description: 'Paper clips', quantity: '3', price: '0.10', tax_rate: '15' },
    { description: 'Ceylon tea, 1 kg', quantity: '2', price: '1250', tax_rate: '0' },
  ]);
});

test('an expense is recorded and voided with a reason', async ({ page, workspace }) => {
  const h = helpers(page);
  await h.goTo('Expenses');
  await expect(page.getByText('Keep everyday costs in view.')).toBeVisible();
  await h.pageButton('Record expense').click();
  await expect(h.dialog.getByRole('heading', { name: 'Record paid expense' })).toBeVisible();
  await expect(h.select('Payment method').locator('option')).toHaveText(['Cash', 'Bank transfer', 'Card', 'Other']);
  await page.keyboard.type('Printer paper');
  await h.field('Category').fill('Supplies');
  await h.field('Amount in LKR').fill('250.75');
  await h.select('Payment method').selectOption('Bank transfer');
  await h.save();

  const line = page.getByRole('row').filter({ hasText: 'Printer paper' });
  await expect(line).toContainText(money(25075));
  await expect(line.locator('.badge')).toHaveText('Paid');
  await line.getByRole('button', { name: 'Void entry' }).click();
  await expect(h.dialog.getByRole('heading', { name: 'Void this expense entry?' })).toBeVisible();
  await h.field('Reason').fill('Entered twice');
  await h.save('Confirm');
  await expect(line.locator('.badge')).toHaveText('Voided');
  await expect(line).toContainText('Entered twice');
  await expect(line.getByRole('button', { name: 'Void entry' })).toHaveCount(0);

  const [expense] = (await workspace.snapshot()).expenses;
  expect(expense).toMatchObject({ description: 'Printer paper', category: 'Supplies', amount: 25075, method: 'Bank transfer', reversed: true, reason: 'Entered twice' });
});

testWithRecords('a payment starts at the balance, is refused above it, and is saved once with its request id', async ({ page, workspace }) => {
  const { invoke } = workspace;
  const customer = await invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Ann Perera', email: '', address: '' } } });
  const id = await invoke('mutate', {
    mutation: {
      kind: 'SaveInvoice',
      invoice: { id: '', customer_id: customer, issued_on: '2026-01-05', due_on: '2026-01-19', notes: '', lines: [{ description: 'Work', quantity: '1', price: '123.45', tax_rate: '0' }] },
    },
  });
  await invoke('mutate', { mutation: { kind: 'IssueInvoice', id } });
  await workspace.open();
  const h = helpers(page);
  await h.goTo('Invoices');
  await openPayment(page, 'INV-00001');
  await expect(h.dialog.getByRole('heading', { name: 'Record payment' })).toBeVisible();
  await expect(h.dialog.locator('.notice')).toContainText(`Balance due: ${money(12345)}`);
  const amount = h.field('Amount in LKR');
  await expect(amount).toHaveValue('123.45');
  await expect(h.select('Payment method').locator('option')).toHaveText(['Cash', 'Bank transfer', 'Card', 'Other']);
  // Above the balance the browser's own check keeps the form from being sent.
  await amount.fill('123.46');
  await h.dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(h.dialog).toBeVisible();
  expect(await amount.evaluate((field) => field.validity.rangeOverflow)).toBe(true);
  await amount.fill('100');
  await h.select('Payment method').selectOption('Bank transfer');
  await h.field('Transaction reference (optional)').fill('Slip 4471');
  await h.save();
  const { payments } = await workspace.snapshot();
  expect(payments).toHaveLength(1);
  expect(payments[0]).toMatchObject({ invoice_id: id, amount: 10000, method: 'Bank transfer', reference: 'Slip 4471' });
  expect(payments[0].request_id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
});

test('the store refuses a customer name of spaces and the dialog shows its message', async ({ page, workspace }) => {
  const h = helpers(page);
  await h.goTo('Customers');
  await h.pageButton('New customer').click();
  await page.keyboard.type('   ');
  await h.dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(h.dialog.getByRole('alert')).toHaveText(/Enter between 1 and 120 characters\./);
  await expect(h.dialog).toBeVisible();
  await expect(h.field('Customer / Company Name')).toHaveValue('   ');
  // Corrected, the same dialog saves.
  await h.field('Customer / Company Name').fill('Galle Fort Bakery');
  await h.save();
  expect((await workspace.snapshot()).customers.map((c) => c.name)).toEqual(['Galle Fort Bakery']);
});

// Three customers, what they owe (issued invoices less payments; a draft owes nothing), and three
// expenses, written through the back end.
async function seedLedger(workspace) {
  const { invoke } = workspace;
  const customer = (name, email, address = '') => invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', name, email, address } } });
  const ann = await customer('Ann Perera', 'ann@perera.lk', '9 Lake Road');
  const bo = await customer('Bo Silva', '');
  await customer('Chathu Stores', 'accounts@chathu.lk');
  const invoice = async (customer_id, price) => {
    const id = await invoke('mutate', {
      mutation: {
        kind: 'SaveInvoice',
        invoice: { id: '', customer_id, issued_on: '2026-01-05', due_on: '2026-01-19', notes: '', lines: [{ description: 'Work', quantity: '1', price, tax_rate: '0' }] },
      },
    });
    return id;
  };
  const issue = (id) => invoke('mutate', { mutation: { kind: 'IssueInvoice', id } });
  const first = await invoice(ann, '100.00');
  await issue(first);
  await issue(await invoice(ann, '25.50'));
  await invoice(ann, '999.00'); // a draft owes nothing
  await invoke('mutate', {
    mutation: { kind: 'AddPayment', request_id: 'pay-1', invoice_id: first, amount: '40', paid_on: '2026-01-06', method: 'Cash', reference: '' },
  });
  await issue(await invoice(bo, '10.00'));
  await invoke('mutate', {
    mutation: { kind: 'AddPayment', request_id: 'pay-2', invoice_id: (await workspace.snapshot()).invoices[0].id, amount: '10', paid_on: '2026-01-06', method: 'Card', reference: '' },
  });
  for (const [description, category, paid_on] of [
    ['Shop rent', 'Rent', '2026-01-07'],
    ['Electricity', 'Utilities', '2026-01-08'],
    ['Water', 'Utilities', '2026-01-09'],
  ]) {
    await invoke('mutate', { mutation: { kind: 'AddExpense', request_id: `e-${description}`, description, category, amount: '12', paid_on, method: 'Cash' } });
  }
  await workspace.open();
}

testWithRecords('Customers shows what each customer owes', async ({ page, workspace }) => {
  await seedLedger(workspace);
  await helpers(page).goTo('Customers');
  const rows = page.locator('tbody tr');
  await expect(rows).toHaveCount(3);
  const cells = (name) => page.getByRole('row').filter({ hasText: name }).getByRole('cell');
  await expect(cells('Ann Perera')).toHaveText([/Ann Perera.*9 Lake Road/, 'ann@perera.lk', money(8550), /Edit/]);
  await expect(cells('Bo Silva')).toHaveText([/Bo Silva/, '—', money(0), /Edit/]);
  await expect(cells('Chathu Stores').nth(2)).toHaveText(money(0));
});

testWithRecords('the customer search follows the joined fields', async ({ page, workspace }) => {
  await seedLedger(workspace);
  await helpers(page).goTo('Customers');
  const search = page.getByRole('searchbox', { name: 'Search customers' });
  const names = () => page.locator('tbody tr strong');
  await search.fill('PERERA.LK');
  await expect(names()).toHaveText(['Ann Perera']);
  await search.fill('lake road');
  await expect(names()).toHaveCount(0);
  await expect(page.getByText('Your customer relationships start here.')).toHaveCount(0);
  await search.fill('Bo Silva ');
  await expect(names()).toHaveText(['Bo Silva']);
  await search.fill(' stores');
  await expect(names()).toHaveText(['Chathu Stores']);
});

// A customer search in force, as a user leaves it behind.
async function searchCustomers(page, text) {
  await helpers(page).goTo('Customers');
  await page.getByRole('searchbox', { name: 'Search customers' }).fill(text);
  await expect(page.locator('tbody tr strong')).toHaveText(['Chathu Stores']);
}

testWithRecords('Edit in a searched list opens the stored customer and saves the change', async ({ page, workspace }) => {
  await seedLedger(workspace);
  await searchCustomers(page, ' stores');
  const h = helpers(page);
  await page.getByRole('row').filter({ hasText: 'Chathu Stores' }).getByRole('button', { name: 'Edit' }).click();
  await expect(h.dialog.getByRole('heading', { name: 'Edit customer' })).toBeVisible();
  await expect(h.field('Email address')).toHaveValue('accounts@chathu.lk');
  await h.field('Billing address').fill('21 Main Street, Matara');
  await h.save();
  await expect(page.getByRole('row').filter({ hasText: 'Chathu Stores' })).toContainText('21 Main Street, Matara');
});

testWithRecords('the expense search starts empty after a customer search and follows the joined fields', async ({ page, workspace }) => {
  await seedLedger(workspace);
  await searchCustomers(page, ' stores');
  await helpers(page).goTo('Expenses');
  const expenseSearch = page.getByRole('searchbox', { name: 'Search expenses' });
  await expect(expenseSearch).toHaveValue('');
  await expenseSearch.fill('utilities');
  await expect(page.locator('tbody tr strong')).toHaveText(['Water', 'Electricity']); // latest payment first
  await expenseSearch.fill('rent rent');
  await expect(page.locator('tbody tr strong')).toHaveText(['Shop rent']);
});

// The records the two pages and every dialog kind are drawn with.
async function seedViews(workspace) {
  const { invoke } = workspace;
  const ann = await invoke('mutate', {
    mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Ann Perera', email: 'ann@perera.lk', address: '9 Lake Road, Colombo 5' } },
  });
  await invoke('mutate', { mutation: { kind: 'SaveCustomer', customer: { id: '', name: 'Bo Silva', email: '', address: '' } } });
  const draft = await invoke('mutate', {
    mutation: {
      kind: 'SaveInvoice',
      invoice: { id: '', customer_id: ann, issued_on: '2026-01-05', due_on: '2026-01-19', notes: '', lines: [{ description: 'Consulting', quantity: '2', price: '150.00', tax_rate: '15' }] },
    },
  });
  await invoke('mutate', { mutation: { kind: 'IssueInvoice', id: draft } });
  await invoke('workspace_save', { record: { id: '', kind: 'item', name: 'Haircut', price: '12.50', tax: '8', item_type: 'Service' }, convert: false });
  for (const [description, category, reversed] of [
    ['Shop rent', 'Rent', false],
    ['Taxi to the bank', 'Travel', true],
  ]) {
    const id = await invoke('mutate', {
      mutation: { kind: 'AddExpense', request_id: `e-${description}`, description, category, amount: '4500', paid_on: '2026-01-07', method: 'Bank transfer' },
    });
    if (reversed) await invoke('mutate', { mutation: { kind: 'ReverseExpense', id, reason: 'Entered twice' } });
  }
  await workspace.open();
}

// Each view: the page it is on, and for a dialog how it is opened.
const VIEWS = [
  { name: 'customers-page', title: 'the Customers page', page: 'Customers' },
  { name: 'expenses-page', title: 'the Expenses page', page: 'Expenses' },
  { name: 'dialogs-customer', title: 'the customer dialog', page: 'Customers', open: (page, h) => h.pageButton('New customer').click() },
  { name: 'dialogs-customer-error', title: 'the customer dialog with the store’s refusal', page: 'Customers', open: async (page, h) => {
    await h.pageButton('New customer').click();
    await page.keyboard.type(' ');
    await h.dialog.getByRole('button', { name: 'Save', exact: true }).click();
    await expect(h.dialog.getByRole('alert')).toBeVisible();
  } },
  { name: 'dialogs-invoice', title: 'the invoice dialog', page: 'Overview', open: async (page, h) => {
    await h.pageButton('New invoice').click();
    await h.dialog.getByLabel('Add from catalog (1-click fill)').selectOption({ index: 1 });
  } },
  { name: 'dialogs-expense', title: 'the expense dialog', page: 'Expenses', open: (page, h) => h.pageButton('Record expense').click() },
  { name: 'dialogs-confirm', title: 'the confirmation dialog', page: 'Expenses', open: (page) => page.getByRole('button', { name: 'Void entry' }).click() },
  { name: 'dialogs-payment', title: 'the payment dialog', page: 'Invoices', open: (page) => openPayment(page, 'INV-00001') },
];

for (const theme of ['light', 'dark']) {
  for (const view of VIEWS) {
    testWithRecords(`${view.title} passes axe in the ${theme} theme; screenshot`, async ({ page, workspace, setTheme, shot }) => {
      await seedViews(workspace);
      const h = helpers(page);
      await h.goTo(view.page);
      await setTheme(theme);
      if (view.open) {
        await view.open(page, h);
        await expect(h.dialog).toBeVisible();
      }
      await shot(`${view.name}-${theme}`);
      expect(await axeViolations(page, `${view.name}-${theme}`), `${view.name} in ${theme}`).toEqual([]);
      if (view.open) {
        await page.keyboard.press('Escape');
        await expect(h.dialog).toHaveCount(0);
      }
    });
  }
}
