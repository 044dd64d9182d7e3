import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import type { InvoiceRow, Line, WorkspaceRecord } from '../../src/lib/types';
import {
  addLine,
  amountText,
  buildMutation,
  catalogueOptionText,
  dialogTitle,
  editLine,
  insertCatalogueItem,
  liveTotals,
  removeLine,
  submitDisabled,
  submitLabel,
} from '../../src/workspace/dialogs/dialogRules';
import type { DialogRequest, InvoiceInput } from '../../src/lib/types';

const line = (quantity: string, price: string, tax_rate: string, description = 'Work'): Line => ({ description, quantity, price, tax_rate });
const invoice = (lines: Line[], id = ''): DialogRequest => ({
  type: 'invoice',
  value: { id, customer_id: 'c1', issued_on: '2026-03-01', due_on: '2026-03-15', notes: '', lines },
});
const row: InvoiceRow = {
  id: 'inv-1',
  number: 'INV-00007',
  customer_id: 'c1',
  customer_name: 'Ann Lee',
  customer_address: '',
  issued_on: '2026-03-01',
  due_on: '2026-03-15',
  status: 'Issued',
  notes: '',
  lines: [],
  subtotal: 12000,
  tax: 345,
  total: 12345,
  paid: 0,
};

describe('live totals', () => {
  it.each<[string, Line[], { subtotal: number; tax: number; total: number } | null]>([
    ['3 × 0.10 at 15 % rounds the tax half up', [line('3', '0.10', '15')], { subtotal: 30, tax: 5, total: 35 }],
    ['1.5 × 3.33 at 15 %', [line('1.5', '3.33', '15')], { subtotal: 500, tax: 75, total: 575 }],
    ['each line rounded, then summed', [line('3', '0.10', '15'), line('2', '12.50', '0')], { subtotal: 2530, tax: 5, total: 2535 }],
    ['quantity 0 keeps everything at zero', [line('0', '5.00', '15')], { subtotal: 0, tax: 0, total: 0 }],
    ['a price of ".5" cannot be read', [line('1', '.5', '0')], null],
    ['an exponent cannot be read', [line('1', '1e3', '0')], null],
    ['an empty number field cannot be read', [line('', '1.00', '0')], null],
    ['three price decimals cannot be read', [line('1', '1.005', '0')], null],
    ['a sum over the limit', [line('1', '9999999999.99', '1')], null],
  ])('%s', (_, lines, expected) => {
    expect(liveTotals(invoice(lines))).toEqual(expected);
  });

  it('exists only for invoice requests', () => {
    expect(liveTotals({ type: 'expense', request_id: 'r' })).toBeNull();
  });
});

describe('submit button', () => {
  const ok = { subtotal: 30, tax: 5, total: 35 };
  it.each<[string, DialogRequest, boolean, boolean, typeof ok | null, boolean]>([
    ['a customer that may be written', { type: 'customer', value: { id: '', name: '', email: '', address: '' } }, true, false, null, false],
    ['outside the desktop program or before loading', { type: 'expense', request_id: 'r' }, false, false, null, true],
    ['while an image is prepared', { type: 'customer', value: { id: '', name: '', email: '', address: '' } }, true, true, null, true],
    ['an invoice with readable totals', invoice([line('3', '0.10', '15')]), true, false, ok, false],
    ['an invoice without totals', invoice([line('1', '.5', '0')]), true, false, null, true],
    ['an invoice whose total is zero', invoice([line('0', '1', '0')]), true, false, { subtotal: 0, tax: 0, total: 0 }, true],
  ])('%s', (_, request, pageCanWrite, imageBusy, totals, disabled) => {
    expect(submitDisabled(request, { pageCanWrite, imageBusy, totals })).toBe(disabled);
  });

  it.each<[DialogRequest, string, string]>([
    [invoice([]), 'Create invoice', 'Save draft'],
    [invoice([], 'inv-1'), 'Edit draft', 'Save draft'],
    [{ type: 'customer', value: { id: '', name: '', email: '', address: '' } }, 'New customer', 'Save'],
    [{ type: 'customer', value: { id: 'c1', name: 'A', email: '', address: '' } }, 'Edit customer', 'Save'],
    [{ type: 'payment', invoice: row, request_id: 'r' }, 'Record payment', 'Save'],
    [{ type: 'expense', request_id: 'r' }, 'Record paid expense', 'Save'],
    [{ type: 'confirm', kind: 'IssueInvoice', id: 'i', title: 'Issue INV-00007?' }, 'Issue INV-00007?', 'Confirm'],
  ])('%j is titled %j with %j', (request, title, label) => {
    expect(dialogTitle(request)).toBe(title);
    expect(submitLabel(request, false)).toBe(label);
    expect(submitLabel(request, true)).toBe('Saving…');
  });
});

describe('line editor', () => {
  const lines = [line('1', '2', '0', 'a'), line('3', '4', '5', 'b')];

  it('edits one key of one line and keeps the rest', () => {
    const edited = editLine(lines, 1, 'price', '4.50');
    expect(edited).toEqual([lines[0], { ...lines[1], price: '4.50' }]);
    expect(lines[1].price).toBe('4');
    expect(edited[0]).toBe(lines[0]);
  });

  it('removes by position and appends an empty line', () => {
    expect(removeLine(lines, 0)).toEqual([lines[1]]);
    expect(addLine(lines)).toEqual([...lines, { description: '', quantity: '1', price: '0.00', tax_rate: '0' }]);
  });
});

describe('catalogue picker', () => {
  const item = (extra: Record<string, unknown>): WorkspaceRecord => ({ id: 'i1', kind: 'item', name: 'Haircut', price: '12.50', tax: '8', ...extra });

  it.each<[Record<string, unknown>, string]>([
    [{ item_type: 'Service', stock: '4' }, `Haircut · ${formatMoney(1250)}`],
    [{ item_type: 'Product', stock: '12' }, `Haircut · ${formatMoney(1250)} (12 in stock)`],
    [{ item_type: 'Product' }, `Haircut · ${formatMoney(1250)}`],
    [{ item_type: 'Product', stock: '', price: '3' }, `Haircut · ${formatMoney(300)} ( in stock)`],
  ])('%j reads %j', (extra, text) => {
    expect(catalogueOptionText(item(extra))).toBe(text);
  });

  it('a first pick replaces the single empty line, a second appends', () => {
    const first = insertCatalogueItem([{ description: '', quantity: '1', price: '0.00', tax_rate: '0' }], item({}));
    expect(first).toEqual([{ description: 'Haircut', quantity: '1', price: '12.50', tax_rate: '8' }]);
    expect(insertCatalogueItem(first, item({ name: 'Shave' }))).toEqual([...first, { description: 'Shave', quantity: '1', price: '12.50', tax_rate: '8' }]);
  });

  it('a single line with a description is kept', () => {
    const typed = [line('2', '1', '0', 'Typed')];
    expect(insertCatalogueItem(typed, item({}))).toHaveLength(2);
  });
});

describe('the mutation of a submit', () => {
  const form = (values: Record<string, string>) => (name: string) => values[name] ?? '';

  it('sends a new customer as typed, without an image key', () => {
    const value = { id: '', name: '  Ann ', email: 'ann@x.lk', address: 'Kandy' };
    const mutation = buildMutation({ type: 'customer', value }, form({}));
    expect(mutation).toEqual({ kind: 'SaveCustomer', customer: value });
    expect('image' in (mutation as { customer: object }).customer).toBe(false);
  });

  it('sends an edited draft with the row keys it carries', () => {
    const value = { ...row, status: 'Draft', lines: [line('1', '1', '0')] } as InvoiceInput;
    expect(buildMutation({ type: 'invoice', value }, form({}))).toEqual({ kind: 'SaveInvoice', invoice: value });
  });

  it('sends a payment with its keys in order and the amount as typed', () => {
    const mutation = buildMutation(
      { type: 'payment', invoice: row, request_id: 'req-1' },
      form({ amount: '250.75', paid_on: '2026-03-02', method: 'Bank transfer', reference: 'slip 4' }),
    );
    expect(Object.entries(mutation)).toEqual([
      ['kind', 'AddPayment'],
      ['request_id', 'req-1'],
      ['invoice_id', 'inv-1'],
      ['amount', '250.75'],
      ['paid_on', '2026-03-02'],
      ['method', 'Bank transfer'],
      ['reference', 'slip 4'],
    ]);
  });

  it('sends an expense with its keys in order; a missing field reads as empty', () => {
    const mutation = buildMutation({ type: 'expense', request_id: 'req-2' }, form({ description: 'Paper', amount: '250', paid_on: '2026-03-02', method: 'Cash' }));
    expect(Object.entries(mutation)).toEqual([
      ['kind', 'AddExpense'],
      ['request_id', 'req-2'],
      ['description', 'Paper'],
      ['category', ''],
      ['amount', '250'],
      ['paid_on', '2026-03-02'],
      ['method', 'Cash'],
    ]);
  });

  it.each<[DialogRequest['type'] & string, 'IssueInvoice' | 'CancelInvoice' | 'ReverseExpense', Record<string, string>, string]>([
    ['confirm', 'IssueInvoice', {}, ''],
    ['confirm', 'CancelInvoice', { reason: 'Wrong customer' }, 'Wrong customer'],
    ['confirm', 'ReverseExpense', { reason: 'Entered twice' }, 'Entered twice'],
  ])('a %s of %s sends the reason %j', (_, kind, values, reason) => {
    expect(buildMutation({ type: 'confirm', kind, id: 'x1', title: 't' }, form(values))).toEqual({ kind, id: 'x1', reason });
  });
});

describe('payment amounts', () => {
  it.each([
    [12345, '123.45'],
    [5, '0.05'],
    [100, '1.00'],
    [0, '0.00'],
    [100000000000000, '1000000000000.00'],
  ])('%i minor units are the field text %j', (cents, text) => {
    expect(amountText(cents)).toBe(text);
  });
});
