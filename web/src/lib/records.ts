// The format of the generic workspace records that the page writes: keys and defaults of a new
// record; the business mode of the business profile sets the defaults of new catalogue items.

import { businessModes } from './businessKinds';

export { businessModes };
import { todayIso } from './format';
import { emptyLine } from './ledger';
import type { Snapshot, WorkspaceRecord } from './types';

export type RecordKind = 'business' | 'item' | 'supplier' | 'quote' | 'bill' | 'recurring' | 'credit_note';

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

// Record money is decimal text in rupees; a missing, empty or unreadable value counts 0.
export function recordCents(value: unknown): number {
  if (value === undefined || value === null || value === '') return 0;
  const number = Number(value);
  return Number.isFinite(number) ? Math.round(number * 100) : 0;
}
