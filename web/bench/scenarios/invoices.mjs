// The Invoices and Payments pages on the large workspace (100,000 invoices, 100,000 payments):
// reaching Invoices, one keystroke in its search, a change of the status filter, opening an
// invoice's document and going back to the list, and reaching Payments.

import { showPage, timeSearchKeystroke, timeSelect, timeSwitch } from '../page.mjs';

const STATUS_FILTERS = ['Paid', 'Overdue', 'Partially Paid', 'Issued', 'Draft'];

// The page shown afresh, so its search and filter start empty.
async function freshInvoices(bench) {
  await showPage(bench, 'Customers');
  await showPage(bench, 'Invoices');
}

// Times one click until the page holds the element the selector names, and its frame is drawn.
function timeClick(bench, target, ready) {
  return bench.page.evaluate(
    async ([clickSelector, readySelector]) => {
      const { until, frame } = window.__bench;
      const button = document.querySelector(clickSelector);
      if (!button) return null;
      const begun = performance.now();
      button.click();
      await until(() => !!document.querySelector(readySelector));
      await frame();
      return performance.now() - begun;
    },
    [target, ready],
  );
}

export default [
  {
    name: 'switch from Overview to Invoices (100,000 invoices)',
    target: 300,
    run: (bench) => timeSwitch(bench, 'Overview', 'Invoices', 'input[aria-label="Search invoices"]'),
  },
  {
    name: 'one keystroke in the invoice search until the list is drawn',
    target: 300,
    async run(bench) {
      await freshInvoices(bench);
      return timeSearchKeystroke(bench, 'Invoices', 'Search invoices', '7');
    },
  },
  {
    name: 'a change of the invoice status filter until the list is drawn',
    target: 300,
    async run(bench, round) {
      await freshInvoices(bench);
      return timeSelect(bench, 'Invoice status', STATUS_FILTERS[round % STATUS_FILTERS.length]);
    },
  },
  {
    name: 'open an invoice from the list until its document is drawn',
    target: 300,
    async run(bench) {
      await freshInvoices(bench);
      return timeClick(bench, '.content tbody tr[aria-rowindex] .text-button', '#print-invoice');
    },
  },
  {
    name: 'back from the document until the list is drawn',
    target: 300,
    async run(bench) {
      await freshInvoices(bench);
      await timeClick(bench, '.content tbody tr[aria-rowindex] .text-button', '#print-invoice');
      return timeClick(bench, '.document-actions button', '.content tbody tr[aria-rowindex]');
    },
  },
  {
    name: 'switch from Invoices to Payments (100,000 payments)',
    target: 300,
    run: (bench) => timeSwitch(bench, 'Invoices', 'Payments', 'table[aria-label="Payment history"] tbody tr[aria-rowindex]'),
  },
];
