// The record pages: the large workspace also gets 20,000 items and 5,000 supplier bills (from 50
// suppliers) through workspace_save; then reaching Products & services and Supplier bills, one
// keystroke in their searches, and a change of the stock filter.

import { showPage, timeSearchKeystroke, timeSelect, timeSwitch } from '../page.mjs';

const ITEMS = 20_000;
const BILLS = 5_000;
const SUPPLIERS = 50;
const STATUSES = ['Unpaid', 'Partial', 'Paid', 'Overdue'];
const STOCK_FILTERS = ['Low', 'Out', 'In', 'All'];

let seeded = false;

async function saveAll(bench, records) {
  const ids = [];
  // A few calls in flight at a time; the back end takes them one after another.
  for (let start = 0; start < records.length; start += 32) {
    const batch = records.slice(start, start + 32).map((record) => bench.invoke('workspace_save', { record, convert: false }));
    ids.push(...(await Promise.all(batch)));
  }
  return ids;
}

// Untimed: the records are saved once, then the page is loaded again so it holds them.
async function seedRecords(bench) {
  if (seeded) return;
  seeded = true;
  const record = (kind, fields) => ({ id: '', kind, ...fields });
  const suppliers = Array.from({ length: SUPPLIERS }, (_, n) => record('supplier', { name: `Supplier ${n + 1} Traders`, email: `supplier${n + 1}@example.lk` }));
  const supplierIds = await saveAll(bench, suppliers);
  const items = Array.from({ length: ITEMS }, (_, n) =>
    record('item', {
      name: `Item ${String(n + 1).padStart(5, '0')}`,
      code: `PRD-${String(n + 1).padStart(5, '0')}`,
      item_type: n % 10 === 0 ? 'Service' : 'Product',
      unit: 'Each',
      price: `${100 + (n % 900)}.00`,
      tax: n % 3 === 0 ? '15' : '0',
      stock: String(n % 41),
      low_stock: n % 2 === 0 ? '' : '10',
    }),
  );
  await saveAll(bench, items);
  const bills = Array.from({ length: BILLS }, (_, n) => {
    const supplier = n % SUPPLIERS;
    return record('bill', {
      name: `BILL-${String(n + 1).padStart(5, '0')}`,
      supplier_id: supplierIds[supplier],
      supplier_name: suppliers[supplier].name,
      category: ['Stock', 'Rent', 'Utilities'][n % 3],
      issued_on: '2026-01-05',
      due_on: '2026-02-05',
      amount: `${1_000 + (n % 5_000)}.00`,
      paid_amount: n % 4 === 2 ? `${1_000 + (n % 5_000)}.00` : n % 4 === 1 ? '500.00' : '0.00',
      status: STATUSES[n % 4],
    });
  });
  await saveAll(bench, bills);
  await bench.page.reload();
  await bench.page.evaluate(() => window.__bench.until(window.__bench.loaded));
}

// The page shown afresh, so its search and filters start empty.
async function freshPage(bench, page, other) {
  await showPage(bench, other);
  await showPage(bench, page);
}

export default [
  {
    name: 'switch from Overview to Products & services (20,000 items)',
    target: 300,
    async run(bench) {
      await seedRecords(bench);
      return timeSwitch(bench, 'Overview', 'Products & services', 'input[aria-label="Search Products & services"]');
    },
  },
  {
    name: 'one keystroke in the Products & services search until the list is drawn',
    target: 300,
    async run(bench) {
      await freshPage(bench, 'Products & services', 'Suppliers');
      return timeSearchKeystroke(bench, 'Products & services', 'Search Products & services', '7');
    },
  },
  {
    name: 'a change of the stock filter until the list is drawn',
    target: 300,
    async run(bench, round) {
      await showPage(bench, 'Products & services');
      return timeSelect(bench, 'Stock level', STOCK_FILTERS[round % STOCK_FILTERS.length]);
    },
  },
  {
    name: 'switch from Products & services to Supplier bills (5,000 bills)',
    target: 300,
    run: (bench) => timeSwitch(bench, 'Products & services', 'Supplier bills', 'input[aria-label="Search Supplier bills"]'),
  },
  {
    name: 'one keystroke in the Supplier bills search until the list is drawn',
    target: 300,
    async run(bench) {
      await freshPage(bench, 'Supplier bills', 'Suppliers');
      return timeSearchKeystroke(bench, 'Supplier bills', 'Search Supplier bills', '7');
    },
  },
];
