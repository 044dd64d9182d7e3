// The values the workspace works out from its data: the period lists and sums of the Overview and
// Reports, the invoice list as filtered, the counts of the notifications, and the defaults of a
// new invoice. Pure functions of their inputs, so the shell can keep each result until its inputs
// change.

import { displayStatus, todayIso } from '../../lib/format';
import { emptyLine } from '../../lib/ledger';
import { recordCents } from '../../lib/records';
import type { Preferences } from '../../lib/preferences';
import type { DialogRequest, ExpenseRow, InvoiceRow, PaymentRow, Snapshot, WorkspaceRecord } from '../../lib/types';
import type { InvoicePrefill } from './pageProps';

// Figures over the whole ledger, whatever the report period.
export type LedgerFigures = {
  issuedInvoices: InvoiceRow[];
  activeExpenses: ExpenseRow[];
  outstandingReceivables: number;
  overdueCount: number;
  unpaidCount: number;
};

export function ledgerFigures(snapshot: Snapshot, today: string): LedgerFigures {
  const issuedInvoices: InvoiceRow[] = [];
  let outstandingReceivables = 0;
  let overdueCount = 0;
  let unpaidCount = 0;
  for (const invoice of snapshot.invoices) {
    if (invoice.status !== 'Issued') continue;
    issuedInvoices.push(invoice);
    outstandingReceivables += invoice.total - invoice.paid;
    if (displayStatus(invoice, today) === 'Overdue') overdueCount += 1;
    if (invoice.paid < invoice.total) unpaidCount += 1;
  }
  const activeExpenses = snapshot.expenses.filter((expense) => !expense.reversed);
  return { issuedInvoices, activeExpenses, outstandingReceivables, overdueCount, unpaidCount };
}

export type PeriodFigures = {
  rangeValid: boolean;
  periodInvoices: InvoiceRow[];
  periodPayments: PaymentRow[];
  periodExpenses: ExpenseRow[];
  invoiceRevenue: number;
  paymentsReceived: number;
  paidExpenses: number;
};

// Both ends of the period are included; dates compare as text.
export function periodFigures(
  ledger: Pick<LedgerFigures, 'issuedInvoices' | 'activeExpenses'>,
  payments: readonly PaymentRow[],
  reportFrom: string,
  reportTo: string,
): PeriodFigures {
  const rangeValid = reportFrom !== '' && reportTo !== '' && reportFrom <= reportTo;
  const inRange = (date: string) => rangeValid && reportFrom <= date && date <= reportTo;
  const periodInvoices = ledger.issuedInvoices.filter((invoice) => inRange(invoice.issued_on));
  const periodPayments = payments.filter((payment) => inRange(payment.paid_on));
  const periodExpenses = ledger.activeExpenses.filter((expense) => inRange(expense.paid_on));
  return {
    rangeValid,
    periodInvoices,
    periodPayments,
    periodExpenses,
    invoiceRevenue: sum(periodInvoices, (invoice) => invoice.subtotal),
    paymentsReceived: sum(periodPayments, (payment) => payment.amount),
    paidExpenses: sum(periodExpenses, (expense) => expense.amount),
  };
}

function sum<T>(rows: readonly T[], value: (row: T) => number): number {
  let total = 0;
  for (const row of rows) total += value(row);
  return total;
}

// What is still owed on supplier bills that are not marked paid, in minor units.
export function outstandingPayables(records: readonly WorkspaceRecord[]): number {
  let total = 0;
  for (const record of records) {
    if (record.kind !== 'bill' || record.status === 'Paid') continue;
    total += recordCents(record.amount) - recordCents(record.paid_amount);
  }
  return total;
}

// The invoices the Invoices page lists: by display status ("All" keeps every one) and by number or
// customer name containing the search, letter case ignored.
export function visibleInvoices(invoices: readonly InvoiceRow[], statusFilter: string, searchText: string, today: string): InvoiceRow[] {
  const search = searchText.toLowerCase();
  return invoices.filter(
    (invoice) =>
      (statusFilter === 'All' || displayStatus(invoice, today) === statusFilter) &&
      (invoice.number.toLowerCase().includes(search) || invoice.customer_name.toLowerCase().includes(search)),
  );
}

export function firstOfMonth(today: string): string {
  return `${today.slice(0, 7)}-01`;
}

// A local calendar date some days on; months and years roll over as the calendar does.
export function daysAfter(today: Date, days: number): string {
  return todayIso(new Date(today.getFullYear(), today.getMonth(), today.getDate() + days));
}

// The business details a new invoice starts its notes with, one per line, the empty ones left out.
export function invoiceNotes(business: WorkspaceRecord | undefined): string {
  if (!business) return '';
  const text = (key: string) => (typeof business[key] === 'string' ? (business[key] as string) : '');
  const taxNumber = text('tax_number');
  return [text('name'), text('address'), taxNumber && `Tax number: ${taxNumber}`, text('bank_details'), text('terms')]
    .filter((line) => line !== '')
    .join('\n');
}

export function newCustomerRequest(): DialogRequest {
  return { type: 'customer', value: { id: '', name: '', email: '', address: '' } };
}

export function newExpenseRequest(): DialogRequest {
  return { type: 'expense', request_id: crypto.randomUUID() };
}

// The draft a new invoice opens with, for the first customer (customers arrive sorted by name).
export function newInvoiceRequest(
  snapshot: Snapshot,
  preferences: Pick<Preferences, 'defaultDueDays'>,
  business: WorkspaceRecord | undefined,
  now: Date = new Date(),
  from: InvoicePrefill | null = null,
): DialogRequest {
  const dueDays = Number(preferences.defaultDueDays);
  return {
    type: 'invoice',
    value: {
      id: '',
      customer_id: from?.customer_id || (snapshot.customers[0]?.id ?? ''),
      issued_on: todayIso(now),
      due_on: daysAfter(now, Number.isFinite(dueDays) ? dueDays : 0),
      notes: from ? from.notes : invoiceNotes(business),
      lines: from && from.lines.length > 0 ? from.lines.map((line) => ({ ...line })) : [emptyLine()],
    },
  };
}
