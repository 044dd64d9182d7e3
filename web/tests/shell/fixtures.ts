// Small ledger rows for the shell's tests: every field present, only what a case needs set.

import type { ExpenseRow, InvoiceRow, PaymentRow, Snapshot } from '../../src/lib/types';

export function invoice(fields: Partial<InvoiceRow>): InvoiceRow {
  return {
    id: 'i',
    number: 'INV-00001',
    customer_id: 'c1',
    customer_name: 'Ravin Quellmore',
    customer_address: '',
    issued_on: '2026-11-01',
    due_on: '2026-11-15',
    status: 'Issued',
    notes: '',
    lines: [],
    subtotal: 1000,
    tax: 0,
    total: 1000,
    paid: 0,
    ...fields,
  };
}

export function payment(fields: Partial<PaymentRow>): PaymentRow {
  return { id: 'p', request_id: 'r', invoice_id: 'i', amount: 100, paid_on: '2026-11-05', method: 'Cash', reference: '', ...fields };
}

export function expense(fields: Partial<ExpenseRow>): ExpenseRow {
  return {
    id: 'e',
    request_id: 'r',
    description: 'Paper',
    category: 'Office',
    amount: 100,
    paid_on: '2026-11-05',
    method: 'Cash',
    reversed: false,
    reason: '',
    ...fields,
  };
}

export function snapshot(fields: Partial<Snapshot> = {}): Snapshot {
  return { customers: [], invoices: [], payments: [], expenses: [], ...fields };
}
