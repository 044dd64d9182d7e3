// The ledger changes the workspace sends with `mutate`, and the requests that open its one dialog.

import type { Customer, InvoiceRow, Line } from '../../types';

// A draft being edited. Editing a stored draft carries the whole invoice row; its further keys
// travel along and the store ignores them.
export type InvoiceInput = {
  id: string;
  customer_id: string;
  issued_on: string;
  due_on: string;
  notes: string;
  lines: Line[];
} & Partial<Omit<InvoiceRow, 'id' | 'customer_id' | 'issued_on' | 'due_on' | 'notes' | 'lines'>>;

export type ConfirmKind = 'IssueInvoice' | 'CancelInvoice' | 'ReverseExpense';

export type Mutation =
  | { kind: 'SaveCustomer'; customer: Customer }
  | { kind: 'SaveInvoice'; invoice: InvoiceInput }
  | { kind: ConfirmKind; id: string; reason: string }
  | { kind: 'AddPayment'; request_id: string; invoice_id: string; amount: string; paid_on: string; method: string; reference: string }
  | { kind: 'AddExpense'; request_id: string; description: string; category: string; amount: string; paid_on: string; method: string };

export type DialogRequest =
  | { type: 'customer'; value: Customer }
  | { type: 'invoice'; value: InvoiceInput }
  | { type: 'payment'; invoice: InvoiceRow; request_id: string }
  | { type: 'expense'; request_id: string }
  | { type: 'confirm'; kind: ConfirmKind; id: string; title: string };
