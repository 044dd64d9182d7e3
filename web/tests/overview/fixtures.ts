// Small snapshot rows for the overview tests; each builder fills what the test does not care about.
import type { ExpenseRow, InvoiceRow, PaymentRow, Snapshot } from '../../src/lib/types';

export function invoice(fields: Partial<InvoiceRow> & { id: string }): InvoiceRow {
  return {
    number: `INV-${fields.id.padStart(5, '0')}`,
    customer_id: 'c1',
    customer_name: 'Ann Lee',
    customer_address: '',
    issued_on: '2026-03-01',
    due_on: '2026-03-31',
    status: 'Issued',
    notes: '',
    lines: [],
    subtotal: 10000,
    tax: 0,
    total: 10000,
    paid: 0,
    ...fields,
  };
}

export function payment(fields: Partial<PaymentRow> & { id: string }): PaymentRow {
  return { request_id: fields.id, invoice_id: '1', amount: 1000, paid_on: '2026-03-01', method: 'Cash', reference: '', ...fields };
}

export function expense(fields: Partial<ExpenseRow> & { id: string }): ExpenseRow {
  return {
    request_id: fields.id,
    description: 'Paper',
    category: 'Office',
    amount: 500,
    paid_on: '2026-03-01',
    method: 'Cash',
    reversed: false,
    reason: '',
    ...fields,
  };
}

export function snapshotOf(parts: Partial<Snapshot>): Snapshot {
  return { customers: [], invoices: [], payments: [], expenses: [], ...parts };
}
