import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import { emptySnapshot } from '../../src/lib/ledger';
import {
  reminderTexts,
  statementBalance,
  statementFileName,
  statementInvoices,
  statementRows,
  whatsappShareUrl,
} from '../../src/workspace/statements/statement';
import type { InvoiceRow, Snapshot } from '../../src/lib/types';

const invoice = (id: string, status: string, total: number, paid: number, customer_id = 'c1'): InvoiceRow => ({
  id,
  number: `INV-0000${id}`,
  customer_id,
  customer_name: 'Ann',
  customer_address: '',
  issued_on: '2025-02-01',
  due_on: '2025-02-15',
  status,
  notes: '',
  lines: [],
  subtotal: total,
  tax: 0,
  total,
  paid,
});

const data: Snapshot = {
  ...emptySnapshot,
  invoices: [invoice('4', 'Issued', 125000, 25000), invoice('3', 'Draft', 9900, 0), invoice('2', 'Cancelled', 5000, 0), invoice('1', 'Issued', 3000, 3000), invoice('0', 'Issued', 700, 0, 'c2')],
};

describe('statement', () => {
  it('keeps the issued invoices of the customer, paid ones included', () => {
    const rows = statementInvoices(data, 'c1');
    expect(rows.map((row) => row.id)).toEqual(['4', '1']);
    expect(statementBalance(rows)).toBe(100000);
    expect(statementInvoices(data, '')).toEqual([]);
  });

  it('writes plain amounts with two places', () => {
    expect(statementRows([data.invoices[0]])).toEqual([['INV-00004', '2025-02-01', '2025-02-15', '1250.00', '250.00', '1000.00']]);
    expect(statementFileName('2025-03-05')).toBe('customer-statement-2025-03-05.csv');
  });

  const money = formatMoney(100000);
  it.each([
    [
      { id: 'business', kind: 'business', name: 'Lanka Tea', bank_details: 'BOC\n0012' },
      'Lanka Tea',
      'BOC\n0012',
    ],
    [undefined, 'our business', 'Please contact us'],
    [{ id: 'business', kind: 'business', name: 'Lanka Tea', bank_details: '' }, 'Lanka Tea', 'Please contact us'],
  ])('words the reminder for %j', (business, name, bank) => {
    const texts = reminderTexts('Ann', business, 100000);
    expect(texts.draft).toBe(`Hello Ann,\nYour current outstanding balance with ${name} is ${money}. Please let us know if you need a copy of an invoice. Thank you.`);
    expect(texts.copy).toBe(`Hello Ann, your outstanding balance with ${name} is ${money}. Please let us know if you need a copy of an invoice. Thank you.`);
    expect(texts.whatsapp).toBe(`Hello Ann,\nYour current outstanding balance with ${name} is ${money}.\n\nBank details for payment:\n${bank}\n\nThank you for your business.`);
  });

  it('encodes the share text as a URI component', () => {
    expect(whatsappShareUrl("Hi (A&B) it's\nok!")).toBe("https://wa.me/?text=Hi%20(A%26B)%20it's%0Aok!");
  });
});
