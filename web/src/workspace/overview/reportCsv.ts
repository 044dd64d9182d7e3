// The report file of a period: invoice subtotals, then payments, then expenses, each group in the
// snapshot's order (not merged into one date order). Amounts are positive; the Type cell tells
// money in from money out.

import { downloadCsv } from '../../lib/csv';
import type { ExpenseRow, InvoiceRow, PaymentRow } from '../../lib/types';

export const REPORT_HEADER = ['Type', 'Date', 'Reference', 'Description', 'Amount LKR'];

export type ReportPeriod = {
  reportFrom: string;
  reportTo: string;
  periodInvoices: readonly InvoiceRow[];
  periodPayments: readonly PaymentRow[];
  periodExpenses: readonly ExpenseRow[];
  // Every invoice of the snapshot: a payment's reference is its invoice's number, whatever its date.
  invoices: readonly InvoiceRow[];
};

// Minor units as plain decimal text with two places: 12345 gives "123.45".
export function amountText(minor: number): string {
  const sign = minor < 0 ? '-' : '';
  const abs = Math.abs(Math.round(minor));
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

export function reportRows(period: ReportPeriod): string[][] {
  const numbers = new Map(period.invoices.map((invoice) => [invoice.id, invoice.number]));
  return [
    ...period.periodInvoices.map((invoice) => [
      'Invoice subtotal',
      invoice.issued_on,
      invoice.number,
      invoice.customer_name,
      amountText(invoice.subtotal),
    ]),
    ...period.periodPayments.map((payment) => [
      'Payment',
      payment.paid_on,
      numbers.get(payment.invoice_id) ?? '',
      payment.method,
      amountText(payment.amount),
    ]),
    ...period.periodExpenses.map((expense) => [
      'Expense',
      expense.paid_on,
      expense.category,
      expense.description,
      amountText(expense.amount),
    ]),
  ];
}

export function reportFileName(reportFrom: string, reportTo: string): string {
  return `corvane-report-${reportFrom}-${reportTo}.csv`;
}

export function exportReportCsv(period: ReportPeriod): void {
  downloadCsv(REPORT_HEADER, reportRows(period), reportFileName(period.reportFrom, period.reportTo));
}
