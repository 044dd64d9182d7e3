import { describe, expect, it, vi } from 'vitest';
import { businessModes } from '../src/lib/businessKinds';
import { newWorkspaceRecord } from '../src/lib/records';
import { emptySnapshot } from '../src/lib/ledger';
import type { Snapshot, WorkspaceRecord } from '../src/lib/types';

const today = '2026-04-02';
const withCustomer: Snapshot = { ...emptySnapshot, customers: [{ id: 'c1', name: 'Ann', email: '', address: '' }, { id: 'c2', name: 'Bo', email: '', address: '' }] };
const records = (mode?: string): WorkspaceRecord[] => [
  { id: 's9', kind: 'supplier', name: 'Later supplier' },
  { id: 'business', kind: 'business', name: 'Shop', ...(mode === undefined ? {} : { business_mode: mode }) },
  { id: 's1', kind: 'supplier', name: 'Other supplier' },
];

describe('newWorkspaceRecord', () => {
  it('gives every kind every default key', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 3, 2, 10));
    const supplier = newWorkspaceRecord('supplier', emptySnapshot, []);
    vi.useRealTimers();
    expect(supplier).toEqual({
      id: '',
      kind: 'supplier',
      name: '',
      item_type: 'Product',
      unit: 'Each',
      price: '0.00',
      tax: '0',
      stock: '0',
      low_stock: '5',
      customer_id: '',
      supplier_id: '',
      issued_on: today,
      due_on: today,
      amount: '0.00',
      paid_amount: '0.00',
      status: 'Unpaid',
      frequency: 'Monthly',
      lines: [{ description: '', quantity: '1', price: '0.00', tax_rate: '0' }],
    });
  });

  it('takes the first customer and the first supplier record in list order', () => {
    const quote = newWorkspaceRecord('quote', withCustomer, records());
    expect(quote.customer_id).toBe('c1');
    expect(quote.supplier_id).toBe('s9');
  });

  it.each([
    ['Salon', 'Service', 'Session'],
    ['Wholesale', 'Product', 'Case'],
    ['Service', 'Service', 'Hour'],
    ['Bakery', 'Product', 'Each'],
    ['', 'Product', 'Each'],
    [undefined, 'Product', 'Each'],
  ])('business mode %j starts items as %s counted in %s', (mode, itemType, unit) => {
    const item = newWorkspaceRecord('item', emptySnapshot, records(mode));
    expect([item.item_type, item.unit]).toEqual([itemType, unit]);
  });

  it('lists the six business modes in order', () => {
    expect(businessModes.map((m) => m.name)).toEqual(['Service', 'Retail', 'Restaurant', 'Salon', 'Pharmacy', 'Wholesale']);
  });

  it('never shares a line between two new records', () => {
    const a = newWorkspaceRecord('quote', emptySnapshot, []);
    const b = newWorkspaceRecord('quote', emptySnapshot, []);
    expect(a.lines).not.toBe(b.lines);
  });
});
