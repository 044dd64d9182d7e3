// The workspace at narrow window widths, against the real back end: from the main window's smallest
// width (1000 px) up to the default one, every page must fit the window without sideways scrolling,
// and every control of the header must stay inside the window, uncovered and clickable. Each view
// is opened once and the window resized through the widths, as a user resizing it would.

import { axeViolations } from './axe.mjs';
import { expect, settled, testWithRecords } from './fixtures.mjs';

// The header folds its labels at 1340, 1200 and 1100 px: each step's tightest width is the one
// just above it.
const WIDTHS = [1000, 1050, 1100, 1101, 1150, 1200, 1201, 1280, 1340, 1341, 1440];
const HEIGHT = 720;

const NAV_PAGES = [
  'Overview',
  'Customers',
  'Products & services',
  'Quotations',
  'Recurring invoices',
  'Invoices',
  'Credit notes',
  'Payments',
  'Customer statements',
  'Suppliers',
  'Supplier bills',
  'Expenses',
  'Reports',
  'Settings',
];

// The sections of the Settings page (the error preview draws a failure on purpose).
const SETTINGS_SECTIONS = ['Business setup', 'Preferences & customize', 'Appearance', 'Account & security', 'Backup & restore', 'Updates', 'User guide'];

// Data with long names, so that tables and cards meet the widths a real business gives them.
async function seed(workspace) {
  const mutate = (mutation) => workspace.invoke('mutate', { mutation });
  const save = (record) => workspace.invoke('workspace_save', { record: { id: '', ...record }, convert: false });
  const customer = await mutate({
    kind: 'SaveCustomer',
    customer: { id: '', name: 'Anuradhapura Hardware & Building Supplies (Private) Limited', email: 'accounts.department@anuradhapura-hardware.lk', address: '12 Galle Road\nColombo 3' },
  });
  const lines = [{ description: 'Quarterly maintenance of the air conditioning in the showroom', quantity: '12', price: '125000.00', tax_rate: '18' }];
  const invoice = await mutate({ kind: 'SaveInvoice', invoice: { id: '', customer_id: customer, issued_on: '2026-01-05', due_on: '2026-01-19', notes: '', lines } });
  await mutate({ kind: 'IssueInvoice', id: invoice });
  await mutate({ kind: 'AddPayment', request_id: crypto.randomUUID(), invoice_id: invoice, amount: '250000.00', paid_on: '2026-01-06', method: 'Bank transfer', reference: 'BOC-2026-000184-TRANSFER' });
  await mutate({ kind: 'AddExpense', request_id: crypto.randomUUID(), description: 'Electricity for the showroom and the warehouse, December', category: 'Utilities', amount: '48250.75', paid_on: '2026-01-07', method: 'Cash' });
  await save({ kind: 'item', name: 'Industrial ceiling fan with remote control, 56 inch', code: 'FAN-56-REMOTE-0001', item_type: 'Product', unit: 'Each', price: '38500.00', tax: '18', stock: '3', low_stock: '5' });
  const supplier = await save({ kind: 'supplier', name: 'Kelani Valley Electrical Wholesale Distributors', email: 'orders@kelanivalley-electrical.lk', phone: '+94 11 234 5678', address: 'Kelaniya' });
  await save({ kind: 'bill', name: 'KVE-BILL-2026-000917', supplier_id: supplier, supplier_name: 'Kelani Valley Electrical Wholesale Distributors', category: 'Stock purchases', issued_on: '2026-01-03', due_on: '2026-01-31', amount: '412500.00', paid_amount: '0.00', status: 'Unpaid' });
  await save({ kind: 'quote', name: 'Showroom air conditioning, yearly contract', customer_id: customer, issued_on: '2026-01-02', due_on: '2026-02-02', lines });
  await save({ kind: 'recurring', name: 'Monthly maintenance visit, head office', customer_id: customer, due_on: '2026-02-01', frequency: 'Monthly', lines });
  await save({ kind: 'credit_note', name: 'CN-2026-0001', customer_id: customer, issued_on: '2026-01-08', amount: '12500.00', invoice_id: 'INV-0001', notes: 'Returned goods' });
}

async function openNavPage(page, name) {
  await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name, exact: true }).click();
  await expect(page.locator('.breadcrumbs .current')).toHaveText(name);
}

// Every way the current page fails the width, as readable lines; none when it fits.
function widthProblems() {
  const root = document.scrollingElement;
  const width = root.clientWidth;
  const problems = [];
  const name = (el) => `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? `.${el.className.trim().split(/\s+/).join('.')}` : ''}${el.getAttribute('aria-label') ? `[${el.getAttribute('aria-label')}]` : ''}`;
  if (root.scrollWidth > width) problems.push(`the page scrolls sideways: ${root.scrollWidth} px wide in ${width} px`);

  // Elements reaching past the window's right edge, unless a scrolling box of their own holds them.
  const clippedByScroller = (el) => {
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      if (getComputedStyle(up).overflowX !== 'visible' && up.getBoundingClientRect().right <= width + 0.5) return true;
    }
    return false;
  };
  for (const el of document.querySelectorAll('.app *')) {
    if (el.closest('dialog:not([open])')) continue;
    const box = el.getBoundingClientRect();
    if (box.width > 0 && box.right > width + 0.5 && !clippedByScroller(el)) problems.push(`${name(el)} ends at ${Math.round(box.right)} px`);
  }

  // Badges are one-line labels: one broken over lines has been squeezed by its row.
  for (const badge of document.querySelectorAll('.app .badge')) {
    const range = document.createRange();
    range.selectNodeContents(badge);
    const lines = new Set([...range.getClientRects()].map((line) => Math.round(line.top)));
    if (lines.size > 1) problems.push(`the badge "${badge.textContent}" breaks over ${lines.size} lines`);
  }

  // Each control of the header: whole inside the window and the header, and the one hit at its centre.
  const header = document.querySelector('.workspace-header');
  const bar = header.getBoundingClientRect();
  for (const control of header.querySelectorAll('button, a')) {
    if (control.closest('dialog')) continue;
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) {
      problems.push(`${name(control)} is not shown`);
      continue;
    }
    if (box.left < Math.max(0, bar.left) - 0.5 || box.right > Math.min(width, bar.right) + 0.5 || box.top < bar.top - 0.5 || box.bottom > bar.bottom + 0.5) {
      problems.push(`${name(control)} lies outside the header: ${Math.round(box.left)}–${Math.round(box.right)} px`);
      continue;
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (!hit || !control.contains(hit)) problems.push(`${name(control)} is covered by ${hit ? name(hit) : 'nothing'}`);
  }
  const current = header.querySelector('.breadcrumbs .current');
  if (current.scrollWidth > current.clientWidth) problems.push(`the page name is cut to ${current.clientWidth} of ${current.scrollWidth} px`);
  const strip = header.querySelector('.workspace-drag');
  if (strip && strip.getBoundingClientRect().width < 40) problems.push(`the drag strip is ${Math.round(strip.getBoundingClientRect().width)} px wide`);
  return problems;
}

// The seeded workspace, opened at the smallest width.
async function openSeeded(page, workspace) {
  await seed(workspace);
  await page.setViewportSize({ width: WIDTHS[0], height: HEIGHT });
  await workspace.open();
  await expect(page.locator('.home-notifications')).toContainText('1 overdue');
}

// Sets the window's width and waits until the page has drawn itself at it: the resize seen by
// the page, two frames drawn after it (the resize handlers ran, and what they changed), and the
// transitions it started ended.
async function resizeTo(page, width) {
  await page.setViewportSize({ width, height: HEIGHT });
  await page.waitForFunction((expected) => window.innerWidth === expected, width);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await settled(page);
}

// Each view of the workspace checked, and how it is reached from the Overview.
const VIEWS = [
  ...NAV_PAGES.map((name) => ({ label: name, open: (page) => openNavPage(page, name) })),
  ...SETTINGS_SECTIONS.map((section) => ({
    label: `Settings ${section}`,
    async open(page) {
      await openNavPage(page, 'Settings');
      await page.getByRole('complementary', { name: 'Settings sections' }).getByRole('button', { name: section, exact: true }).click();
      await expect(page.locator('.settings-index [aria-current="true"]')).toContainText(section);
    },
  })),
  {
    label: 'Business setup',
    async open(page) {
      await page.locator('button[title="Open Business setup"]').click();
      await expect(page.locator('.breadcrumbs .current')).toHaveText('Business setup');
    },
  },
  {
    label: 'Customer statement',
    async open(page) {
      await openNavPage(page, 'Customer statements');
      await page.getByLabel('Choose customer').selectOption({ index: 1 });
      await expect(page.getByRole('button', { name: 'Export statement' })).toBeEnabled();
    },
  },
  { label: 'Invoice document', open: openInvoiceDocument },
];

async function openInvoiceDocument(page) {
  await openNavPage(page, 'Invoices');
  await page.getByRole('table', { name: 'Invoices' }).getByRole('button', { name: 'Open', exact: true }).click();
  await expect(page.locator('.invoice-paper')).toBeVisible();
}

for (const view of VIEWS) {
  testWithRecords(`${view.label} fits the window at every width from ${WIDTHS[0]} px and every header control can be reached`, async ({ page, workspace, shots }) => {
    await openSeeded(page, workspace);
    await view.open(page);
    const failures = {};
    for (const width of WIDTHS) {
      await resizeTo(page, width);
      const problems = await page.evaluate(widthProblems);
      if (problems.length) failures[`${width} px`] = problems;
      if (width === WIDTHS[0]) await shots(`chrome-narrow-${view.label.toLowerCase().replace(/[^a-z]+/g, '-')}`, { fullPage: true });
    }
    expect(failures).toEqual({});
  });
}

testWithRecords(`at ${WIDTHS[0]} px the header's buttons, folded to icons, keep their names`, async ({ page, workspace }) => {
  await openSeeded(page, workspace);
  for (const name of ['Light theme', 'Dark theme', 'Start guided tour', 'Open first-time guide', 'Sign out', 'Shortcuts']) {
    await expect(page.locator('.workspace-header').getByRole('button', { name, exact: true })).toBeVisible();
  }
});

testWithRecords(`at ${WIDTHS[0]} px the invoice document passes axe`, async ({ page, workspace }) => {
  await openSeeded(page, workspace);
  await openInvoiceDocument(page);
  expect(await axeViolations(page, 'chrome-narrow-invoice-document')).toEqual([]);
});

testWithRecords('at every width the header answers a real click where its buttons stand: the shortcuts dialog opens', async ({ page, workspace }) => {
  await openSeeded(page, workspace);
  await openInvoiceDocument(page);
  const shortcuts = page.locator('dialog.workspace-shortcuts-dialog');
  for (const width of WIDTHS) {
    await resizeTo(page, width);
    await page.getByRole('button', { name: 'Shortcuts' }).click();
    await expect(shortcuts, `at ${width} px`).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(shortcuts).toBeHidden();
  }
});
