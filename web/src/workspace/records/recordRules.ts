// The rules of the record pages that do not draw anything: which page shows which kind, which
// records a search and the filters keep, stock levels, bill status and bill payments, and the
// wordings that depend on them. Pure functions, so the tables in the tests pin them down.

import { computeTotals } from '../../lib/amounts';
import { formatMoney } from '../../lib/format';
import type { Line, WorkspaceRecord } from '../../lib/types';
import { recordCents, type RecordKind } from '../../lib/records';

export type RecordPage = {
  page: string;
  kind: RecordKind;
  heading: string;
  description: string;
  add: string;
};

export const recordPages: readonly RecordPage[] = [
  {
    page: 'Products & services',
    kind: 'item',
    heading: 'Products & services',
    description: 'Save reusable products & services with live stock and inventory tracking.',
    add: 'Add item',
  },
  { page: 'Suppliers', kind: 'supplier', heading: 'Suppliers', description: 'Keep vendor and contractor contacts in one central place.', add: 'Add supplier' },
  {
    page: 'Quotations',
    kind: 'quote',
    heading: 'Quotations',
    description: 'Prepare an estimate, then turn it into an invoice when ready.',
    add: 'New quotation',
  },
  {
    page: 'Supplier bills',
    kind: 'bill',
    heading: 'Supplier bills',
    description: 'Track supplier bills, due dates, payments and outstanding payables.',
    add: 'Add supplier bill',
  },
  {
    page: 'Recurring invoices',
    kind: 'recurring',
    heading: 'Recurring invoices',
    description: 'Automate repetitive invoices with recurring billing templates.',
    add: 'New recurring template',
  },
  { page: 'Credit notes', kind: 'credit_note', heading: 'Credit notes', description: 'Issue credit notes and manage customer refunds.', add: 'New credit note' },
  {
    page: 'Business setup',
    kind: 'business',
    heading: 'Make every document yours',
    description: 'Your business details and default invoice terms.',
    add: 'Set up business',
  },
];

export function recordPage(page: string): RecordPage | undefined {
  return recordPages.find((entry) => entry.page === page);
}

// The text of a key, or empty when it is absent or not text.
export function textOf(record: WorkspaceRecord, key: string): string {
  const value = record[key];
  return typeof value === 'string' ? value : '';
}

// A decimal text as a number; empty counts as 0, text that is not a number gives NaN.
function numberOf(text: string): number {
  return text.trim() === '' ? 0 : Number(text);
}

export type StockLevel = 'In' | 'Low' | 'Out';

export function stockOf(record: WorkspaceRecord): number {
  return numberOf(textOf(record, 'stock'));
}

export function stockLevel(record: WorkspaceRecord): StockLevel | null {
  const stock = stockOf(record);
  const thresholdText = textOf(record, 'low_stock');
  const threshold = thresholdText.trim() === '' ? 5 : Number(thresholdText);
  if (Number.isNaN(stock) || Number.isNaN(threshold)) return null;
  if (stock <= 0) return 'Out';
  return stock <= threshold ? 'Low' : 'In';
}

const SEARCH_KEYS = ['name', 'email', 'code', 'category', 'supplier_name'] as const;

export function searchKey(record: WorkspaceRecord): string {
  return SEARCH_KEYS.map((key) => textOf(record, key)).join(' ').toLowerCase();
}

export type RecordFilters = { search: string; billStatus: string; stock: string };

// The list of one kind; the joined search keys are built once per list, not per keystroke.
export type IndexedRecord = { record: WorkspaceRecord; key: string; level: StockLevel | null };

export function indexRecords(records: readonly WorkspaceRecord[], kind: RecordKind): IndexedRecord[] {
  const list: IndexedRecord[] = [];
  for (const record of records) {
    if (record.kind !== kind) continue;
    list.push({ record, key: searchKey(record), level: kind === 'item' ? stockLevel(record) : null });
  }
  return list;
}

export function visibleRecords(list: readonly IndexedRecord[], kind: RecordKind, filters: RecordFilters): WorkspaceRecord[] {
  const search = filters.search.toLowerCase();
  const visible: WorkspaceRecord[] = [];
  for (const entry of list) {
    if (search && !entry.key.includes(search)) continue;
    if (kind === 'bill' && filters.billStatus !== 'All' && textOf(entry.record, 'status') !== filters.billStatus) continue;
    if (kind === 'item' && filters.stock !== 'All' && entry.level !== filters.stock) continue;
    visible.push(entry.record);
  }
  return visible;
}

export function emptyStateText(search: string, page: string): { title: string; detail: string } {
  if (search) return { title: 'No matching records.', detail: 'Try a different search.' };
  return { title: `Your ${page.toLowerCase()} start here.`, detail: 'Use the button above to add your first record.' };
}

export type BillStatus = 'Paid' | 'Partial' | 'Overdue' | 'Unpaid';

export function billSaveStatus(record: WorkspaceRecord, today: string): BillStatus {
  const paid = numberOf(textOf(record, 'paid_amount'));
  const amount = numberOf(textOf(record, 'amount'));
  if (paid >= amount && amount > 0) return 'Paid';
  if (paid > 0) return 'Partial';
  if (textOf(record, 'due_on') < today) return 'Overdue';
  return 'Unpaid';
}

export function billBalanceCents(record: WorkspaceRecord): number {
  return recordCents(record.amount) - recordCents(record.paid_amount);
}

export function payBillQuestion(record: WorkspaceRecord): { question: string; answer: string } {
  const paid = numberOf(textOf(record, 'paid_amount')) || 0;
  const amount = numberOf(textOf(record, 'amount')) || 0;
  const balance = Math.max(0, amount - paid);
  return {
    question: `Record payment for ${record.name} (Balance: ${formatMoney(Math.round(balance * 100))}):\nEnter amount in LKR:`,
    answer: balance.toFixed(2),
  };
}

export const INVALID_PAYMENT = 'Enter a valid payment amount.';

// The bill after a payment typed into the prompt: the number that the answer's leading
// characters form is added to what was paid. Answers null for a cancelled or empty answer,
// INVALID_PAYMENT when the answer is not a positive number.
export function paidBill(record: WorkspaceRecord, answer: string | null): WorkspaceRecord | null | typeof INVALID_PAYMENT {
  if (answer === null || answer === '') return null;
  const payment = Number.parseFloat(answer);
  // A finite number only: "Infinity" would otherwise be stored as the paid amount.
  if (!Number.isFinite(payment) || payment <= 0) return INVALID_PAYMENT;
  const paid = (numberOf(textOf(record, 'paid_amount')) || 0) + payment;
  const amount = numberOf(textOf(record, 'amount')) || 0;
  const status: BillStatus = paid >= amount ? 'Paid' : paid > 0 ? 'Partial' : 'Unpaid';
  return { ...record, paid_amount: paid.toFixed(2), status };
}

export const CHECK_ITEM_AMOUNTS = 'Check item amounts';

export function estimatedTotal(lines: unknown): string {
  if (!Array.isArray(lines)) return CHECK_ITEM_AMOUNTS;
  try {
    return formatMoney(computeTotals(lines as Line[]).total);
  } catch {
    return CHECK_ITEM_AMOUNTS;
  }
}

// A stock figure written as its shortest decimal number: a stored 2.500 shows as 2.5.
export function stockText(record: WorkspaceRecord): string {
  const stock = stockOf(record);
  return Number.isFinite(stock) ? String(stock) : textOf(record, 'stock');
}

export const kindNouns: Record<RecordKind, string> = {
  item: 'product or service',
  supplier: 'supplier',
  quote: 'quotation',
  bill: 'supplier bill',
  recurring: 'recurring template',
  credit_note: 'credit note',
  business: 'business details',
};

export function editorTitle(record: WorkspaceRecord, kind: RecordKind): string {
  return `${record.id ? 'Edit' : 'Add'} ${kindNouns[kind]}`;
}

export function saveLabel(kind: RecordKind, saving: boolean): string {
  return saving ? 'Saving…' : `Save ${kind}`;
}

// A record that points at an invoice (a converted quotation, a credit note tied to one) is read-only.
export function isLocked(record: WorkspaceRecord): boolean {
  return textOf(record, 'invoice_id') !== '';
}
