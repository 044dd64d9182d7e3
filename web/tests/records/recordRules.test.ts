import { describe, expect, it } from 'vitest';
import {
  billSaveStatus,
  editorTitle,
  emptyStateText,
  estimatedTotal,
  indexRecords,
  INVALID_PAYMENT,
  paidBill,
  payBillQuestion,
  saveLabel,
  stockLevel,
  stockText,
  visibleRecords,
} from '../../src/workspace/records/recordRules';
import type { WorkspaceRecord } from '../../src/lib/types';

const item = (fields: Record<string, unknown>): WorkspaceRecord => ({ id: 'i', kind: 'item', name: 'Tea', ...fields });
const bill = (fields: Record<string, unknown>): WorkspaceRecord => ({ id: 'b', kind: 'bill', name: 'B-1', ...fields });
const all = { search: '', billStatus: 'All', stock: 'All' };

describe('stockLevel', () => {
  it.each([
    [{ stock: '3', low_stock: '' }, 'Low'],
    [{ stock: '3' }, 'Low'],
    [{ stock: '5', low_stock: '' }, 'Low'],
    [{ stock: '6' }, 'In'],
    [{ stock: '3', low_stock: '0' }, 'In'],
    [{ stock: '' }, 'Out'],
    [{}, 'Out'],
    [{ stock: '0', item_type: 'Service' }, 'Out'],
    [{ stock: '-2' }, 'Out'],
    [{ stock: '2.500', low_stock: '1' }, 'In'],
    [{ stock: 'lots' }, null],
    [{ stock: '3', low_stock: 'few' }, null],
  ])('%j is %s', (fields, level) => {
    expect(stockLevel(item(fields))).toBe(level);
  });

  it('writes stock as its shortest decimal number', () => {
    expect(stockText(item({ stock: '2.500' }))).toBe('2.5');
  });
});

describe('visible records', () => {
  const records: WorkspaceRecord[] = [
    bill({ id: 'b1', name: 'INV-7781', supplier_name: 'ACME Traders', status: 'Unpaid' }),
    bill({ id: 'b2', name: 'Rent March', category: 'Rent', status: 'Paid' }),
    item({ id: 'i1', name: 'Widget', code: 'PRD-001', stock: '3' }),
    item({ id: 'i2', name: 'Haircut', item_type: 'Service', stock: '0' }),
    item({ id: 'i3', name: 'Bolt', stock: '40' }),
  ];
  const ids = (kind: 'bill' | 'item', filters: Partial<typeof all>) => visibleRecords(indexRecords(records, kind), kind, { ...all, ...filters }).map((r) => r.id);

  it.each([
    ['bill', { search: 'acme' }, ['b1']],
    ['bill', { search: 'RENT' }, ['b2']],
    ['bill', { billStatus: 'Paid' }, ['b2']],
    ['bill', { billStatus: 'Overdue' }, []],
    ['item', { search: 'prd-001' }, ['i1']],
    ['item', { stock: 'Low' }, ['i1']],
    ['item', { stock: 'Out' }, ['i2']],
    ['item', { stock: 'In' }, ['i3']],
    ['item', {}, ['i1', 'i2', 'i3']],
  ] as const)('%s with %j keeps %j', (kind, filters, expected) => {
    expect(ids(kind, filters)).toEqual(expected);
  });

  it('words the empty state by the search alone', () => {
    expect(emptyStateText('', 'Supplier bills')).toEqual({ title: 'Your supplier bills start here.', detail: 'Use the button above to add your first record.' });
    expect(emptyStateText('zzz', 'Supplier bills')).toEqual({ title: 'No matching records.', detail: 'Try a different search.' });
  });
});

describe('bill status and payment', () => {
  const today = '2026-05-10';
  it.each([
    [{ amount: '500', paid_amount: '500', due_on: '2026-01-01' }, 'Paid'],
    [{ amount: '500', paid_amount: '200', due_on: '2026-01-01' }, 'Partial'],
    [{ amount: '500', paid_amount: '', due_on: '2026-05-09' }, 'Overdue'],
    [{ amount: '500', paid_amount: '0.00', due_on: today }, 'Unpaid'],
    [{ amount: '0.00', paid_amount: '0.00', due_on: '2026-05-09' }, 'Overdue'],
    [{ amount: '0.00', paid_amount: '0.00', due_on: today }, 'Unpaid'],
  ])('%j is saved %s', (fields, status) => {
    expect(billSaveStatus(bill(fields), today)).toBe(status);
  });

  const partial = bill({ amount: '100.00', paid_amount: '40', status: 'Partial' });

  it('asks with the balance and offers it as the answer', () => {
    const { question, answer } = payBillQuestion(partial);
    expect(question).toMatch(/^Record payment for B-1 \(Balance: .*60\.00\):\nEnter amount in LKR:$/);
    expect(answer).toBe('60.00');
    expect(payBillQuestion(bill({ amount: '10', paid_amount: '25' })).answer).toBe('0.00');
  });

  it.each([
    ['100', { paid_amount: '140.00', status: 'Paid' }],
    ['12.5abc', { paid_amount: '52.50', status: 'Partial' }],
    ['60', { paid_amount: '100.00', status: 'Paid' }],
  ])('paying %s gives %j', (answer, expected) => {
    expect(paidBill(partial, answer)).toEqual({ ...partial, ...expected });
  });

  it.each(['0', '-5', 'abc', 'Infinity'])('refuses %s', (answer) => {
    expect(paidBill(partial, answer)).toBe(INVALID_PAYMENT);
  });

  it.each([null, ''])('does nothing for %j', (answer) => {
    expect(paidBill(partial, answer)).toBeNull();
  });
});

describe('editor wording', () => {
  it.each([
    [[{ description: 'A', quantity: '1', price: '100.00', tax_rate: '0' }, { description: 'B', quantity: '1', price: '100.00', tax_rate: '0' }], /200\.00/],
    [[{ description: 'A', quantity: '', price: '100.00', tax_rate: '0' }], /^Check item amounts$/],
    [[{ description: 'A', quantity: '1', price: '', tax_rate: '0' }], /^Check item amounts$/],
    [[{ description: 'A', quantity: '0.0001', price: '1', tax_rate: '0' }], /^Check item amounts$/],
    [undefined, /^Check item amounts$/],
  ])('estimated total of %j', (lines, expected) => {
    expect(estimatedTotal(lines)).toMatch(expected);
  });

  it.each([
    ['credit_note', 'Save credit_note'],
    ['quote', 'Save quote'],
    ['recurring', 'Save recurring'],
    ['business', 'Save business'],
  ] as const)('%s saves with %s', (kind, label) => {
    expect(saveLabel(kind, false)).toBe(label);
    expect(saveLabel(kind, true)).toBe('Saving…');
  });

  it('titles a new and a stored record', () => {
    expect(editorTitle({ id: '', kind: 'bill', name: '' }, 'bill')).toBe('Add supplier bill');
    expect(editorTitle({ id: 'x', kind: 'item', name: '' }, 'item')).toBe('Edit product or service');
  });
});
