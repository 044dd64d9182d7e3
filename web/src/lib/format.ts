// Dates, money and invoice display status as every screen shows them.
// Display only: nothing here decides what the back end accepts.

import type { InvoiceRow } from './types';

function pad(n: number, width: number): string {
  return String(n).padStart(width, '0');
}

// The local calendar, not UTC: a business day ends at local midnight.
export function todayIso(now: Date = new Date()): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1, 2)}-${pad(now.getDate(), 2)}`;
}

const money = new Intl.NumberFormat('en-LK', { style: 'currency', currency: 'LKR' });

export function formatMoney(cents: number): string {
  return money.format(cents / 100);
}

export type DisplayStatus = 'Draft' | 'Cancelled' | 'Paid' | 'Overdue' | 'Partially Paid' | 'Issued';

export function displayStatus(invoice: Pick<InvoiceRow, 'status' | 'paid' | 'total' | 'due_on'>, today: string = todayIso()): DisplayStatus | string {
  if (invoice.status !== 'Issued') return invoice.status;
  if (invoice.paid === invoice.total) return 'Paid';
  if (invoice.due_on < today) return 'Overdue';
  if (invoice.paid > 0) return 'Partially Paid';
  return 'Issued';
}
