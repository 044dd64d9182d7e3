import { describe, expect, it } from 'vitest';
import { emptySnapshot } from '../../src/lib/ledger';
import type { Snapshot } from '../../src/lib/types';
import { templatePrefill } from '../../src/workspace/records/WorkspaceRecordsPage';
import { newInvoiceRequest } from '../../src/workspace/shell/derived';

const data: Snapshot = {
  ...emptySnapshot,
  customers: [
    { id: 'c1', name: 'Ann', email: '', address: '' },
    { id: 'c2', name: 'Bo', email: '', address: '' },
  ],
};
const business = { id: 'business', kind: 'business', name: 'Shop', terms: 'Net 14' };

describe('an invoice started from a recurring template', () => {
  it('takes the template customer, a copy of its lines and its notes, dated as a new draft', () => {
    const lines = [{ description: 'Retainer', quantity: '1', price: '500.00', tax_rate: '8', extra: 'kept out' }];
    const template = { id: 'r1', kind: 'recurring', name: 'Monthly', customer_id: 'c2', notes: 'Thanks', lines, due_on: '2026-09-01' };
    const request = newInvoiceRequest(data, { defaultDueDays: 14 }, business, new Date(2026, 0, 25, 9), templatePrefill(template));
    expect(request).toEqual({
      type: 'invoice',
      value: {
        id: '',
        customer_id: 'c2',
        issued_on: '2026-01-25',
        due_on: '2026-02-08',
        notes: 'Thanks',
        lines: [{ description: 'Retainer', quantity: '1', price: '500.00', tax_rate: '8' }],
      },
    });
    if (request.type !== 'invoice') throw new Error('not an invoice');
    request.value.lines[0].price = '1.00';
    expect(lines[0].price).toBe('500.00');
  });

  it('falls back to the first customer and one empty line', () => {
    const request = newInvoiceRequest(data, { defaultDueDays: 0 }, business, new Date(2026, 0, 25, 9), templatePrefill({ id: 'r', kind: 'recurring', name: 'T' }));
    expect(request).toMatchObject({ value: { customer_id: 'c1', notes: '', lines: [{ description: '', quantity: '1' }] } });
  });
});
