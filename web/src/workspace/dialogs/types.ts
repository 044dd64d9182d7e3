// The requests that open the workspace's one dialog, told apart by `type`.

import type { Customer, InvoiceInput, InvoiceRow } from '../../lib/types';

export type ConfirmKind = 'IssueInvoice' | 'CancelInvoice' | 'ReverseExpense';

export type DialogRequest =
  | { type: 'customer'; value: Customer }
  // Editing a stored draft carries the whole invoice row; its further keys travel along and the
  // store ignores them.
  | { type: 'invoice'; value: InvoiceInput | (InvoiceRow & InvoiceInput) }
  | { type: 'payment'; invoice: InvoiceRow; request_id: string }
  | { type: 'expense'; request_id: string }
  | { type: 'confirm'; kind: ConfirmKind; id: string; title: string };
