// Small invoice fixtures for the invoice pages' tests.
import type { InvoiceRow, Line } from '../../src/lib/types';

export function line(overrides: Partial<Line> = {}): Line {
  return { description: 'Item', quantity: '1', price: '1.00', tax_rate: '0', ...overrides };
}

export function invoiceRow(overrides: Partial<InvoiceRow> = {}): InvoiceRow {
  return {
    id: 'inv-1',
    number: 'INV-00001',
    customer_id: 'cust-1',
    customer_name: 'Ceylon Traders',
    customer_address: '12 Galle Road\nColombo 03',
    issued_on: '2026-12-01',
    due_on: '2026-12-31',
    status: 'Issued',
    notes: '',
    lines: [line({ description: 'Service', quantity: '1', price: '100.00' })],
    subtotal: 10_000,
    tax: 0,
    total: 10_000,
    paid: 0,
    ...overrides,
  };
}
