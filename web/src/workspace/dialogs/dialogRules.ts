// The rules of the workspace dialog that do not need a screen: titles and labels, the line editor,
// the catalogue picker, the live totals and the one mutation that a submit sends.

import { computeTotals, parseScaled, type Totals } from '../../lib/amounts';
import { formatMoney } from '../../lib/format';
import { emptyLine } from '../../lib/ledger';
import type { ConfirmKind, DialogRequest, InvoiceRow, Line, Mutation, PaymentMethod, WorkspaceRecord } from '../../lib/types';

export const EXPENSE_CATEGORIES = ['Rent', 'Utilities', 'Travel', 'Supplies', 'Software', 'Marketing', 'Equipment', 'Other'] as const;

export const MAX_LINES = 100;
export const EXPENSE_MAX_AMOUNT = '10000000000';

export const CONFIRM_HELP: Record<ConfirmKind, string> = {
  IssueInvoice: 'Issuing locks the invoice amounts and customer details. Payments can then be recorded.',
  ReverseExpense: 'Void an erroneous entry. The original stays in history and is excluded from expense totals. This does not record a refund.',
  CancelInvoice: 'The invoice remains in history and is excluded from receivables. This cannot be undone.',
};

export function dialogTitle(request: DialogRequest): string {
  switch (request.type) {
    case 'invoice':
      return request.value.id ? 'Edit draft' : 'Create invoice';
    case 'customer':
      return request.value.id ? 'Edit customer' : 'New customer';
    case 'payment':
      return 'Record payment';
    case 'expense':
      return 'Record paid expense';
    case 'confirm':
      return request.title;
  }
}

export function submitLabel(request: DialogRequest, saving: boolean): string {
  if (saving) return 'Saving…';
  if (request.type === 'confirm') return 'Confirm';
  if (request.type === 'invoice') return 'Save draft';
  return 'Save';
}

// The live totals of an invoice request, or null when any line cannot be read or the sum is over
// the limit; the reason is not shown.
export function liveTotals(request: DialogRequest): Totals | null {
  if (request.type !== 'invoice') return null;
  try {
    return computeTotals(request.value.lines);
  } catch {
    return null;
  }
}

export function submitDisabled(request: DialogRequest, state: { pageCanWrite: boolean; imageBusy: boolean; totals: Totals | null }): boolean {
  if (!state.pageCanWrite || state.imageBusy) return true;
  return request.type === 'invoice' && (state.totals === null || state.totals.total <= 0);
}

export function editLine(lines: readonly Line[], index: number, key: keyof Line, text: string): Line[] {
  return lines.map((line, at) => (at === index ? { ...line, [key]: text } : line));
}

export function removeLine(lines: readonly Line[], index: number): Line[] {
  return lines.filter((_, at) => at !== index);
}

export function addLine(lines: readonly Line[]): Line[] {
  return [...lines, emptyLine()];
}

export function catalogueItems(records: readonly WorkspaceRecord[]): WorkspaceRecord[] {
  return records.filter((record) => record.kind === 'item');
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
}

// A catalogue price is rupees as decimal text; shown exactly when it reads, else as the number it is.
function priceCents(price: string): number {
  try {
    return Number(parseScaled(price.trim(), 2));
  } catch {
    return Math.round(Number(price) * 100);
  }
}

export function catalogueOptionText(item: WorkspaceRecord): string {
  const cents = priceCents(text(item.price));
  let label = `${item.name} · ${Number.isFinite(cents) ? formatMoney(cents) : '—'}`;
  if (item.item_type === 'Product' && 'stock' in item) label += ` (${text(item.stock)} in stock)`;
  return label;
}

// A pick replaces the one empty line a new invoice starts with; otherwise it is appended.
// No bound here: the store refuses a 101st line on save.
export function insertCatalogueItem(lines: readonly Line[], item: WorkspaceRecord): Line[] {
  const line: Line = { description: text(item.name), quantity: '1', price: text(item.price), tax_rate: text(item.tax) };
  if (lines.length === 1 && lines[0].description === '') return [line];
  return [...lines, line];
}

export function balanceCents(invoice: Pick<InvoiceRow, 'total' | 'paid'>): number {
  return invoice.total - invoice.paid;
}

// Minor units (never negative here) as the text of a number field: 12345 is "123.45".
export function amountText(cents: number): string {
  return `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;
}

export function newRequestId(): string {
  return crypto.randomUUID();
}

// The one mutation of a submit: bound requests go as they are, form fields as typed.
export function buildMutation(request: DialogRequest, field: (name: string) => string): Mutation {
  switch (request.type) {
    case 'customer':
      return { kind: 'SaveCustomer', customer: request.value };
    case 'invoice':
      return { kind: 'SaveInvoice', invoice: request.value };
    case 'payment':
      return {
        kind: 'AddPayment',
        request_id: request.request_id,
        invoice_id: request.invoice.id,
        amount: field('amount'),
        paid_on: field('paid_on'),
        method: field('method') as PaymentMethod, // the store refuses any other text
        reference: field('reference'),
      };
    case 'expense':
      return {
        kind: 'AddExpense',
        request_id: request.request_id,
        description: field('description'),
        category: field('category'),
        amount: field('amount'),
        paid_on: field('paid_on'),
        method: field('method') as PaymentMethod, // the store refuses any other text
      };
    case 'confirm':
      return { kind: request.kind, id: request.id, reason: field('reason') };
  }
}

export function formField(form: HTMLFormElement): (name: string) => string {
  const data = new FormData(form);
  return (name) => {
    const value = data.get(name);
    return typeof value === 'string' ? value : '';
  };
}
