// Empty templates of the ledger snapshot and of an invoice line.
// Each call answers a fresh object so no two drafts ever share a line.

import type { Line, PaymentMethod, Snapshot } from './types';

export const emptySnapshot: Snapshot = Object.freeze({
  customers: [],
  invoices: [],
  payments: [],
  expenses: [],
}) as Snapshot;

export function emptyLine(): Line {
  return { description: '', quantity: '1', price: '0.00', tax_rate: '0' };
}

// The payment methods the store accepts, in the order the forms offer them.
export const paymentMethods: readonly PaymentMethod[] = Object.freeze(['Cash', 'Bank transfer', 'Card', 'Other']);
