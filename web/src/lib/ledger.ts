// Empty templates of the ledger snapshot and of an invoice line.
// Each call answers a fresh object so no two drafts ever share a line.

import type { Line, Snapshot } from './types';

export const emptySnapshot: Snapshot = Object.freeze({
  customers: [],
  invoices: [],
  payments: [],
  expenses: [],
}) as Snapshot;

export function emptyLine(): Line {
  return { description: '', quantity: '1', price: '0.00', tax_rate: '0' };
}
