// Shapes of the values that cross the command bridge, as the back end writes them.
// Plain data only: no behaviour here, and nothing that reaches the native side.

export type Line = {
  description: string;
  quantity: string;
  price: string;
  tax_rate: string;
};

export type Customer = {
  id: string;
  name: string;
  email: string;
  address: string;
  image?: string;
};

export type InvoiceRow = {
  id: string;
  number: string;
  customer_id: string;
  customer_name: string;
  customer_address: string;
  issued_on: string;
  due_on: string;
  status: string;
  notes: string;
  lines: Line[];
  subtotal: number;
  tax: number;
  total: number;
  paid: number;
};

export type PaymentRow = {
  id: string;
  request_id: string;
  invoice_id: string;
  amount: number;
  paid_on: string;
  method: string;
  reference: string;
};

export type ExpenseRow = {
  id: string;
  request_id: string;
  description: string;
  category: string;
  amount: number;
  paid_on: string;
  method: string;
  reversed: boolean;
  reason: string;
};

// What a new or edited invoice sends; an empty id makes a new draft. Editing a stored draft
// carries the whole invoice row; its further keys travel along and the store ignores them.
export type InvoiceInput = {
  id: string;
  customer_id: string;
  issued_on: string;
  due_on: string;
  notes: string;
  lines: Line[];
} & Partial<Omit<InvoiceRow, 'id' | 'customer_id' | 'issued_on' | 'due_on' | 'notes' | 'lines'>>;

export type PaymentMethod = 'Cash' | 'Bank transfer' | 'Card' | 'Other';

// One ledger change, told apart by its kind. Every value is text, as the store reads it.
export type Mutation =
  | { kind: 'SaveCustomer'; customer: Customer }
  | { kind: 'SaveInvoice'; invoice: InvoiceInput }
  | { kind: 'IssueInvoice'; id: string; reason?: string }
  | { kind: 'CancelInvoice'; id: string; reason: string }
  | {
      kind: 'AddPayment';
      request_id: string;
      invoice_id: string;
      amount: string;
      paid_on: string;
      method: PaymentMethod;
      reference: string;
    }
  | {
      kind: 'AddExpense';
      request_id: string;
      description: string;
      category: string;
      amount: string;
      paid_on: string;
      method: PaymentMethod;
    }
  | { kind: 'ReverseExpense'; id: string; reason: string };

export type ConfirmKind = 'IssueInvoice' | 'CancelInvoice' | 'ReverseExpense';

// The request that opens the workspace's one dialog.
export type DialogRequest =
  | { type: 'customer'; value: Customer }
  | { type: 'invoice'; value: InvoiceInput }
  | { type: 'payment'; invoice: InvoiceRow; request_id: string }
  | { type: 'expense'; request_id: string }
  | { type: 'confirm'; kind: ConfirmKind; id: string; title: string };

export type Snapshot = {
  customers: Customer[];
  invoices: InvoiceRow[];
  payments: PaymentRow[];
  expenses: ExpenseRow[];
};

export type User = {
  id: string;
  name: string;
  email: string;
  picture?: string | null;
};

export type ConnectionConfig = {
  portalUrl: string;
  googleClientId: string;
  updatePublicKey: string;
  updateChannel: string;
};

export type AccountView = {
  config: ConnectionConfig;
  installationId: string;
  user: User | null;
  canWrite: boolean;
  message: string;
  businessName: string;
  phone: string;
  country: string;
  businessType?: string;
  address?: string;
  needsOnboarding: boolean;
  mode?: 'online' | 'offline' | string;
  hasLocalPassword?: boolean;
  canResetLocalPassword?: boolean;
};

export type UpdateInfo = {
  currentVersion: string;
  notes?: string | null;
  version: string | null;
};

export type WorkspaceRecord = {
  id: string;
  kind: string;
  name: string;
  [key: string]: unknown;
};

export type AccountActionName =
  | 'login'
  | 'signup'
  | 'google'
  | 'logout'
  | 'local_login'
  | 'set_local_password'
  | 'complete_onboarding'
  | 'update_company_details'
  | 'status';

export type WindowAction = 'drag' | 'minimize' | 'maximize' | 'close';
