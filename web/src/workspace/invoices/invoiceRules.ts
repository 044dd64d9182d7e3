// What the invoice pages derive from the ledger: balances, line amounts, the status actions an
// open invoice offers, the company details and the document logo.
// Pure functions: no drawing, and nothing here decides what the back end accepts.

import { computeTotals, parseScaled } from '../../lib/amounts';
import { formatMoney } from '../../lib/format';
import type { AccountView, InvoiceRow, Line, WorkspaceRecord } from '../../lib/types';

export const STATUS_FILTERS = ['All', 'Draft', 'Issued', 'Partially Paid', 'Paid', 'Overdue', 'Cancelled'] as const;

export const PRODUCT_SYMBOL = '/branding/corvane-quillon-symbol.png';

export function balanceOf(invoice: Pick<InvoiceRow, 'total' | 'paid'>): number {
  return invoice.total - invoice.paid;
}

// The badge's state class: "Partially Paid" gives "partially-paid".
export function statusClass(status: string): string {
  return status.toLowerCase().replace(/ /g, '-');
}

// A line's net amount plus its own rounded tax, so the lines of an invoice add up to its total.
// A stored line always reads; a dash stands in should one ever not.
export function lineAmountText(line: Line): string {
  try {
    return formatMoney(computeTotals([line]).total);
  } catch {
    return '—';
  }
}

export function unitPriceText(line: Line): string {
  try {
    return formatMoney(Number(parseScaled(line.price, 2)));
  } catch {
    return '—';
  }
}

export type StatusActions = {
  editDraft: boolean;
  issue: boolean;
  recordPayment: boolean;
  cancel: boolean;
};

// Which of the four status actions the document's action bar shows (enabled only while the
// page may write; that is the caller's part).
export function statusActions(invoice: Pick<InvoiceRow, 'status' | 'total' | 'paid'>): StatusActions {
  const draft = invoice.status === 'Draft';
  return {
    editDraft: draft,
    issue: draft,
    recordPayment: invoice.status === 'Issued' && invoice.paid < invoice.total,
    cancel: invoice.status !== 'Cancelled' && invoice.paid === 0,
  };
}

export type CompanyDetails = {
  name: string;
  address: string;
  phone: string;
  email: string;
  country: string;
  taxNumber: string;
};

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function firstFilled(...values: unknown[]): string {
  for (const value of values) {
    const candidate = text(value);
    if (candidate !== '') return candidate;
  }
  return '';
}

// Each detail takes its first non-empty source: the business record, then the account.
export function companyDetails(
  business: WorkspaceRecord | undefined,
  account: Pick<AccountView, 'businessName' | 'address' | 'phone' | 'country' | 'user'> | null | undefined,
  businessDisplayName: string,
): CompanyDetails {
  return {
    name: firstFilled(business?.name, account?.businessName, businessDisplayName),
    address: firstFilled(business?.address, account?.address),
    phone: firstFilled(business?.phone, account?.phone),
    email: firstFilled(business?.email, account?.user?.email),
    country: firstFilled(account?.country),
    taxNumber: firstFilled(business?.tax_number),
  };
}

// The logo the preference names, else the business record's image, else the workspace photo;
// the A4 invoice falls back to the product symbol, the receipt to no logo at all.
export function documentLogo(
  invoiceLogo: unknown,
  business: WorkspaceRecord | undefined,
  workspaceImage: string,
  layout: 'a4' | 'thermal',
): string {
  const chosen = firstFilled(invoiceLogo, business?.image, workspaceImage);
  if (chosen !== '' || layout === 'thermal') return chosen;
  return PRODUCT_SYMBOL;
}

export function businessText(business: WorkspaceRecord | undefined, key: string): string {
  return text(business?.[key]);
}
