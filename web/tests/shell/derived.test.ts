import { describe, expect, it } from 'vitest';
import {
  daysAfter,
  invoiceNotes,
  ledgerFigures,
  newInvoiceRequest,
  outstandingPayables,
  periodFigures,
  visibleInvoices,
} from '../../src/workspace/shell/derived';
import type { WorkspaceRecord } from '../../src/lib/types';
import { expense, invoice, payment, snapshot } from './fixtures';

const today = '2026-11-20';

describe('ledger and period figures', () => {
  const data = snapshot({
    invoices: [
      invoice({ id: 'a', issued_on: '2026-11-01', subtotal: 1000, total: 1150, paid: 150, due_on: '2026-11-10' }),
      invoice({ id: 'b', issued_on: '2026-11-30', subtotal: 2000, total: 2000, paid: 0, due_on: '2026-12-30' }),
      invoice({ id: 'c', issued_on: '2026-10-31', subtotal: 400, total: 400, paid: 400, due_on: '2026-11-01' }),
      invoice({ id: 'd', status: 'Draft', issued_on: '2026-11-05', subtotal: 9000, total: 9000 }),
      invoice({ id: 'e', status: 'Cancelled', issued_on: '2026-11-05', subtotal: 7000, total: 7000, due_on: '2026-11-06' }),
    ],
    payments: [
      payment({ id: 'p1', paid_on: '2026-11-01', amount: 150 }),
      payment({ id: 'p2', paid_on: '2026-11-30', amount: 20 }),
      payment({ id: 'p3', paid_on: '2026-12-01', amount: 400, invoice_id: 'gone' }),
    ],
    expenses: [
      expense({ id: 'x1', paid_on: '2026-11-15', amount: 300 }),
      expense({ id: 'x2', paid_on: '2026-11-16', amount: 999, reversed: true }),
      expense({ id: 'x3', paid_on: '2026-10-15', amount: 50 }),
    ],
  });
  const ledger = ledgerFigures(data, today);

  it('counts over the issued invoices of every date', () => {
    expect(ledger.issuedInvoices.map((row) => row.id)).toEqual(['a', 'b', 'c']);
    expect(ledger.activeExpenses.map((row) => row.id)).toEqual(['x1', 'x3']);
    expect(ledger.outstandingReceivables).toBe(1000 + 2000 + 0);
    expect(ledger.overdueCount).toBe(1);
    expect(ledger.unpaidCount).toBe(2);
  });

  it.each([
    // from, to, invoices, payments, expenses, revenue, received, paid expenses
    ['2026-11-01', '2026-11-30', ['a', 'b'], ['p1', 'p2'], ['x1'], 3000, 170, 300],
    ['2026-11-01', '2026-11-01', ['a'], ['p1'], [], 1000, 150, 0],
    ['2026-10-01', '2026-12-31', ['a', 'b', 'c'], ['p1', 'p2', 'p3'], ['x1', 'x3'], 3400, 570, 350],
    ['2026-11-30', '2026-11-01', [], [], [], 0, 0, 0],
    ['', '2026-11-30', [], [], [], 0, 0, 0],
  ])('%s to %s', (from, to, invoices, payments, expenses, revenue, received, paidOut) => {
    const period = periodFigures(ledger, data.payments, from, to);
    expect(period.rangeValid).toBe(from !== '' && from <= to);
    expect(period.periodInvoices.map((row) => row.id)).toEqual(invoices);
    expect(period.periodPayments.map((row) => row.id)).toEqual(payments);
    expect(period.periodExpenses.map((row) => row.id)).toEqual(expenses);
    expect([period.invoiceRevenue, period.paymentsReceived, period.paidExpenses]).toEqual([revenue, received, paidOut]);
  });

  it('owes on supplier bills not marked paid, reading decimal rupees', () => {
    const bill = (fields: Record<string, unknown>) => ({ id: 'b', kind: 'bill', name: 'Bill', ...fields }) as WorkspaceRecord;
    const records = [
      bill({ amount: '100.10', paid_amount: '20.05', status: 'Unpaid' }),
      bill({ amount: '50', paid_amount: '', status: 'Partially paid' }),
      bill({ amount: '70' }),
      bill({ amount: '999', paid_amount: '0', status: 'Paid' }),
      { id: 'i', kind: 'item', name: 'Item', amount: '5' },
    ];
    expect(outstandingPayables(records)).toBe(8005 + 5000 + 7000);
  });
});

describe('visibleInvoices', () => {
  const rows = [
    invoice({ id: 'overdue', number: 'INV-00003', customer_name: 'Apex Motors', due_on: '2026-11-01' }),
    invoice({ id: 'draft', number: 'INV-00002', customer_name: 'Spark Retail', status: 'Draft' }),
    invoice({ id: 'paid', number: 'INV-00001', customer_name: 'Apex Traders', total: 500, paid: 500 }),
  ];
  it.each([
    ['All', '', ['overdue', 'draft', 'paid']],
    ['Overdue', '', ['overdue']],
    ['Paid', '', ['paid']],
    ['All', 'apex', ['overdue', 'paid']],
    ['All', '00002', ['draft']],
    ['All', 'SPARK', ['draft']],
    ['Overdue', 'spark', []],
    ['All', ' apex', []],
  ])('filter %s, search %j', (status, search, ids) => {
    expect(visibleInvoices(rows, status, search, today).map((row) => row.id)).toEqual(ids);
  });
});

describe('a new invoice', () => {
  it.each([
    [new Date(2026, 0, 25, 9), 14, '2026-01-25', '2026-02-08'],
    [new Date(2026, 11, 25, 9), 14, '2026-12-25', '2027-01-08'],
    [new Date(2028, 1, 20, 9), 10, '2028-02-20', '2028-03-01'],
    [new Date(2026, 4, 3, 23, 30), 0, '2026-05-03', '2026-05-03'],
  ])('on %s with %i days', (now, days, issued, due) => {
    const data = snapshot({ customers: [{ id: 'c1', name: 'Apex', email: '', address: '' }, { id: 'c2', name: 'Zeta', email: '', address: '' }] });
    const request = newInvoiceRequest(data, { defaultDueDays: days }, undefined, now);
    expect(request).toEqual({
      type: 'invoice',
      value: { id: '', customer_id: 'c1', issued_on: issued, due_on: due, notes: '', lines: [{ description: '', quantity: '1', price: '0.00', tax_rate: '0' }] },
    });
  });

  it('takes a missing due-days preference as today', () => {
    const now = new Date(2026, 6, 1);
    const request = newInvoiceRequest(snapshot(), { defaultDueDays: undefined as unknown as number }, undefined, now);
    expect(request.type === 'invoice' && request.value.due_on).toBe('2026-07-01');
    expect(daysAfter(now, 31)).toBe('2026-08-01');
  });

  const business = (fields: Record<string, unknown>) => ({ id: 'business', kind: 'business', name: '', ...fields }) as WorkspaceRecord;
  it.each([
    [undefined, ''],
    [business({ name: 'Ceylon Trading', address: '12 Galle Road' }), 'Ceylon Trading\n12 Galle Road'],
    [business({ name: 'Ceylon Trading', tax_number: '', bank_details: 'BOC 1234' }), 'Ceylon Trading\nBOC 1234'],
    [
      business({ name: 'Ceylon Trading', address: 'Colombo', tax_number: 'TIN-9', bank_details: 'BOC 1234', terms: 'Net 14' }),
      'Ceylon Trading\nColombo\nTax number: TIN-9\nBOC 1234\nNet 14',
    ],
    [business({ name: 'Shop', terms: 7 }), 'Shop'],
  ])('notes from %j', (record, notes) => {
    expect(invoiceNotes(record)).toBe(notes);
  });
});
