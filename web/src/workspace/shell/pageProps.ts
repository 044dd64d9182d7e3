// What each part of the workspace receives from the shell. A page is a function component taking
// exactly its properties here; the shell builds them from its state and operations.

import type { Dispatch, ReactNode, SetStateAction } from 'react';
import type { Preferences } from '../../lib/preferences';
import type { DialogRequest, ExpenseRow, InvoiceInput, InvoiceRow, Mutation, PaymentRow, Snapshot, WorkspaceRecord } from '../../lib/types';
import type { Theme } from '../../lib/window';

export type PrintMode = 'a4' | 'thermal';

// What a new invoice may start from besides the defaults: a recurring template's customer, lines and notes.
export type InvoicePrefill = Pick<InvoiceInput, 'customer_id' | 'notes' | 'lines'>;

// The shell's operations, as the pages may call them.
export type WorkspaceOperations = {
  loadWorkspace: () => Promise<void>;
  submitMutation: (mutation: Mutation) => Promise<void>;
  saveWorkspaceRecord: (record: WorkspaceRecord) => Promise<boolean>;
  convertToInvoice: (record: WorkspaceRecord) => Promise<void>;
  navigate: (page: string) => void;
  openDialog: (request: DialogRequest) => void;
  recordEditorShown: (open: boolean) => void;
  startNewInvoice: () => void;
  startInvoiceFrom: (from: InvoicePrefill | null) => void;
  startTour: (launcher: string) => void;
  moveTour: (index: number) => void;
  closeTour: () => void;
};

export type OverdueNotificationsProps = {
  count: number;
  loaded: boolean;
  open: () => void;
};

// The period figures of the Overview and Reports pages.
export type ReportBodyProps = {
  reportFrom: string;
  setReportFrom: (date: string) => void;
  reportTo: string;
  setReportTo: (date: string) => void;
  rangeValid: boolean;
  periodInvoices: readonly InvoiceRow[];
  periodPayments: readonly PaymentRow[];
  periodExpenses: readonly ExpenseRow[];
  invoiceRevenue: number;
  paymentsReceived: number;
  paidExpenses: number;
  outstandingReceivables: number;
  outstandingPayables: number;
  loaded: boolean;
  snapshot: Snapshot;
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
  exportReportCsv: () => void;
};

// The Overview adds its clock (`unpaid`) and the panels that read the records.
export type OverviewPageProps = ReportBodyProps & { unpaid: number; records: readonly WorkspaceRecord[] };

export type SetupChecklistProps = {
  records: readonly WorkspaceRecord[];
  data: Snapshot;
  onNavigate: (page: string) => void;
};

export type CustomersPageProps = {
  snapshot: Snapshot;
  issuedInvoices: readonly InvoiceRow[];
  searchText: string;
  setSearchText: (text: string) => void;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
};

export type InvoicesPageProps = {
  visibleInvoices: readonly InvoiceRow[];
  openInvoice: InvoiceRow | undefined;
  setOpenInvoiceId: (id: string | null) => void;
  statusFilter: string;
  setStatusFilter: (status: string) => void;
  searchText: string;
  setSearchText: (text: string) => void;
  printMode: PrintMode;
  setPrintMode: (mode: PrintMode) => void;
  preferences: Preferences;
  businessRecord: WorkspaceRecord | undefined;
  businessDisplayName: string;
  workspaceImage: string;
  snapshot: Snapshot;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
  // The list's Open buttons go through the Invoices page afresh, as from any other page.
  navigate: (page: string) => void;
};

export type PaymentsPageProps = {
  snapshot: Snapshot;
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
};

export type ExpensesPageProps = {
  snapshot: Snapshot;
  searchText: string;
  setSearchText: (text: string) => void;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
};

// The pages of the generic workspace records, one component created afresh for each page name.
export type WorkspaceRecordsPageProps = {
  page: string;
  records: WorkspaceRecord[];
  data: Snapshot;
  canWrite: boolean;
  onSave: (record: WorkspaceRecord) => Promise<boolean>;
  onConvert: (record: WorkspaceRecord) => Promise<void>;
  onNavigate: (page: string) => void;
  error: string;
  // Told when the record editor opens and closes: the workspace keeps its notices off it.
  onEditorShown: (open: boolean) => void;
  // Shows the Invoices page with the new-invoice dialog filled from a recurring template.
  onStartInvoice: (from: InvoicePrefill) => void;
};

export type SettingsPageProps = {
  initialSection: string;
  setActive: (section: string) => void;
  startTour: () => void;
  data: Snapshot;
  records: WorkspaceRecord[];
  workspaceImage: string;
  saveImage: (dataUrl: string) => void;
  business: string;
  setBusiness: (name: string) => void;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  navigate: (page: string) => void;
  onCompanySaved: () => Promise<void>;
  onPreferencesSaved: (preferences: Preferences) => void;
  children?: ReactNode;
};

export type WorkspaceDialogProps = {
  dialog: DialogRequest | null;
  setDialog: Dispatch<SetStateAction<DialogRequest | null>>;
  saving: boolean;
  imageBusy: boolean;
  setImageBusy: (busy: boolean) => void;
  pageCanWrite: boolean;
  errorText: string;
  setErrorText: (text: string) => void;
  submitMutation: (mutation: Mutation) => Promise<void>;
  snapshot: Snapshot;
  records: WorkspaceRecord[];
};

export type GuidedTourProps = {
  index: number;
  move: (index: number) => void;
  close: () => void;
};

export type WorkspaceChromeProps = {
  desktop: boolean;
  canWrite: boolean;
  onOverview: () => void;
  onNavigate: (page: string) => void;
  onGuide: () => void;
  onNewCustomer: () => void;
  onInvoice: () => void;
  onExpense: () => void;
  onError: (text: string) => void;
};
