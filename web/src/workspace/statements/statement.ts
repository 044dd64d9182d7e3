// A customer's statement worked out from the snapshot: the issued invoices, the balance, the CSV
// rows and the three wordings of the payment reminder. Reads only; nothing here writes.

import { formatMoney } from '../../lib/format';
import type { InvoiceRow, Snapshot, WorkspaceRecord } from '../../lib/types';
import { WHATSAPP_SHARE } from '../invoices/sharing';

export function statementInvoices(data: Snapshot, customerId: string): InvoiceRow[] {
  if (!customerId) return [];
  return data.invoices.filter((invoice) => invoice.customer_id === customerId && invoice.status === 'Issued');
}

export function statementBalance(invoices: readonly InvoiceRow[]): number {
  return invoices.reduce((sum, invoice) => sum + invoice.total - invoice.paid, 0);
}

export const statementHeader = ['Invoice', 'Invoice date', 'Due date', 'Total LKR', 'Paid LKR', 'Balance LKR'];

function plainRupees(cents: number): string {
  return (cents / 100).toFixed(2);
}

export function statementRows(invoices: readonly InvoiceRow[]): string[][] {
  return invoices.map((invoice) => [
    invoice.number,
    invoice.issued_on,
    invoice.due_on,
    plainRupees(invoice.total),
    plainRupees(invoice.paid),
    plainRupees(invoice.total - invoice.paid),
  ]);
}

export function statementFileName(today: string): string {
  return `customer-statement-${today}.csv`;
}

export type Reminder = { draft: string; copy: string; whatsapp: string };

export function reminderTexts(customerName: string, business: WorkspaceRecord | undefined, balance: number): Reminder {
  const name = typeof business?.name === 'string' && business.name ? business.name : 'our business';
  const bank = typeof business?.bank_details === 'string' && business.bank_details ? business.bank_details : 'Please contact us';
  const money = formatMoney(balance);
  const closing = 'Please let us know if you need a copy of an invoice. Thank you.';
  return {
    draft: `Hello ${customerName},\nYour current outstanding balance with ${name} is ${money}. ${closing}`,
    copy: `Hello ${customerName}, your outstanding balance with ${name} is ${money}. ${closing}`,
    whatsapp: [
      `Hello ${customerName},`,
      `Your current outstanding balance with ${name} is ${money}.`,
      '',
      'Bank details for payment:',
      bank,
      '',
      'Thank you for your business.',
    ].join('\n'),
  };
}

// The same share address as the invoices' WhatsApp sharing.
export function whatsappShareUrl(text: string): string {
  return WHATSAPP_SHARE + encodeURIComponent(text);
}
