// Stand-in for the shell's exported page properties until the shell lands.
import type { Customer, InvoiceInput, InvoiceRow, Snapshot, WorkspaceRecord } from '../../lib/types';
import type { Preferences } from '../../lib/preferences';

export type InvoiceInputValue = InvoiceInput & Partial<InvoiceRow>;

export type DialogRequest =
  | { type: 'customer'; value: Customer }
  | { type: 'invoice'; value: InvoiceInputValue }
  | { type: 'payment'; invoice: InvoiceRow; request_id: string }
  | { type: 'expense'; request_id: string }
  | { type: 'confirm'; kind: 'IssueInvoice' | 'CancelInvoice' | 'ReverseExpense'; id: string; title: string };

export type PrintMode = 'a4' | 'thermal';

export type InvoicesPageProps = {
  visibleInvoices: InvoiceRow[];
  openInvoice: InvoiceRow | undefined;
  setOpenInvoiceId: (id: string | null) => void;
  statusFilter: string;
  setStatusFilter: (value: string) => void;
  searchText: string;
  setSearchText: (value: string) => void;
  printMode: PrintMode;
  setPrintMode: (mode: PrintMode) => void;
  preferences: Preferences;
  businessRecord: WorkspaceRecord | undefined;
  businessDisplayName: string;
  workspaceImage: string;
  snapshot: Snapshot;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
  navigate: (page: string) => void;
};

export type PaymentsPageProps = {
  snapshot: Snapshot;
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
};
