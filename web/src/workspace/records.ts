// The format of the generic workspace records that the page writes: keys, defaults of a new record,
// and the business modes that set the defaults of new catalogue items.

import { todayIso } from '../format';
import { emptyLine } from '../ledger';
import type { Snapshot, WorkspaceRecord } from '../types';

export type RecordKind = 'business' | 'item' | 'supplier' | 'quote' | 'bill' | 'recurring' | 'credit_note';

export type BusinessMode = { name: string; item_type: 'Product' | 'Service'; unit: string };

export const businessModes: readonly BusinessMode[] = Object.freeze([
  { name: 'Service', item_type: 'Service', unit: 'Hour' },
  { name: 'Retail', item_type: 'Product', unit: 'Each' },
  { name: 'Restaurant', item_type: 'Product', unit: 'Portion' },
  { name: 'Salon', item_type: 'Service', unit: 'Session' },
  { name: 'Pharmacy', item_type: 'Product', unit: 'Pack' },
  { name: 'Wholesale', item_type: 'Product', unit: 'Case' },
]);

export function itemDefaults(records: WorkspaceRecord[]): { item_type: string; unit: string } {
  const business = records.find((record) => record.kind === 'business');
  const mode = businessModes.find((m) => m.name === business?.business_mode);
  return mode ? { item_type: mode.item_type, unit: mode.unit } : { item_type: 'Product', unit: 'Each' };
}

// Every new record carries every default key, whatever its kind: the store keeps them as sent.
export function newWorkspaceRecord(kind: RecordKind, snapshot: Snapshot, records: WorkspaceRecord[]): WorkspaceRecord {
  const today = todayIso();
  const { item_type, unit } = itemDefaults(records);
  return {
    id: '',
    kind,
    name: '',
    item_type,
    unit,
    price: '0.00',
    tax: '0',
    stock: '0',
    low_stock: '5',
    customer_id: snapshot.customers[0]?.id ?? '',
    supplier_id: records.find((record) => record.kind === 'supplier')?.id ?? '',
    issued_on: today,
    due_on: today,
    amount: '0.00',
    paid_amount: '0.00',
    status: 'Unpaid',
    frequency: 'Monthly',
    lines: [emptyLine()],
  };
}
