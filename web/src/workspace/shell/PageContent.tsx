// The page switch: the content of the page shown, with what it receives from the shell.

import { CustomersPage } from '../customers/CustomersPage';
import { ExpensesPage } from '../expenses/ExpensesPage';
import { InvoicesPage } from '../invoices/InvoicesPage';
import { PaymentsPage } from '../invoices/PaymentsPage';
import { OverviewPage, ReportsPage } from '../overview/ReportBody';
import { exportReportCsv } from '../overview/reportCsv';
import { SetupChecklist } from '../overview/SetupChecklist';
import { WorkspaceRecordsPage } from '../records/WorkspaceRecordsPage';
import { SettingsPage } from '../settings/SettingsPage';
import type { Workspace } from './useWorkspace';
import type {
  CustomersPageProps,
  ExpensesPageProps,
  InvoicesPageProps,
  OverviewPageProps,
  PaymentsPageProps,
  ReportBodyProps,
  SettingsPageProps,
  SetupChecklistProps,
  WorkspaceRecordsPageProps,
} from './pageProps';

export const RECORD_PAGES: readonly string[] = [
  'Products & services',
  'Suppliers',
  'Quotations',
  'Business setup',
  'Customer statements',
  'Supplier bills',
  'Recurring invoices',
  'Credit notes',
];

export function PageContent({ workspace }: { workspace: Workspace }) {
  const { state, setters, derived, operations } = workspace;
  const page = state.currentPage;

  const reportBody = (): ReportBodyProps => ({
    reportFrom: state.reportFrom,
    setReportFrom: setters.setReportFrom,
    reportTo: state.reportTo,
    setReportTo: setters.setReportTo,
    rangeValid: derived.rangeValid,
    periodInvoices: derived.periodInvoices,
    periodPayments: derived.periodPayments,
    periodExpenses: derived.periodExpenses,
    invoiceRevenue: derived.invoiceRevenue,
    paymentsReceived: derived.paymentsReceived,
    paidExpenses: derived.paidExpenses,
    outstandingReceivables: derived.outstandingReceivables,
    outstandingPayables: derived.outstandingPayables,
    loaded: state.loaded,
    snapshot: state.snapshot,
    navigate: operations.navigate,
    setOpenInvoiceId: setters.setOpenInvoiceId,
    exportReportCsv: () =>
      exportReportCsv({
        reportFrom: state.reportFrom,
        reportTo: state.reportTo,
        periodInvoices: derived.periodInvoices,
        periodPayments: derived.periodPayments,
        periodExpenses: derived.periodExpenses,
        invoices: state.snapshot.invoices,
      }),
  });

  const checklist: SetupChecklistProps = { records: state.records, data: state.snapshot, onNavigate: operations.navigate };

  if (page === 'Overview') {
    const props: OverviewPageProps = { ...reportBody(), unpaid: derived.unpaidCount, records: state.records };
    return <OverviewPage {...props} />;
  }
  if (page === 'Reports') return <ReportsPage {...reportBody()} />;
  if (page === 'Customers') {
    const props: CustomersPageProps = {
      snapshot: state.snapshot,
      issuedInvoices: derived.issuedInvoices,
      searchText: state.searchText,
      setSearchText: setters.setSearchText,
      openDialog: operations.openDialog,
      pageCanWrite: derived.pageCanWrite,
    };
    return <CustomersPage {...props} />;
  }
  if (page === 'Invoices') {
    const props: InvoicesPageProps = {
      visibleInvoices: derived.visibleInvoices,
      openInvoice: derived.openInvoice,
      setOpenInvoiceId: setters.setOpenInvoiceId,
      statusFilter: state.statusFilter,
      setStatusFilter: setters.setStatusFilter,
      searchText: state.searchText,
      setSearchText: setters.setSearchText,
      printMode: state.printMode,
      setPrintMode: setters.setPrintMode,
      preferences: state.preferences,
      businessRecord: derived.businessRecord,
      businessDisplayName: state.businessDisplayName,
      workspaceImage: state.workspaceImage,
      snapshot: state.snapshot,
      openDialog: operations.openDialog,
      pageCanWrite: derived.pageCanWrite,
      navigate: operations.navigate,
    };
    return <InvoicesPage {...props} />;
  }
  if (page === 'Payments') {
    const props: PaymentsPageProps = { snapshot: state.snapshot, navigate: operations.navigate, setOpenInvoiceId: setters.setOpenInvoiceId };
    return <PaymentsPage {...props} />;
  }
  if (page === 'Expenses') {
    const props: ExpensesPageProps = {
      snapshot: state.snapshot,
      searchText: state.searchText,
      setSearchText: setters.setSearchText,
      openDialog: operations.openDialog,
      pageCanWrite: derived.pageCanWrite,
    };
    return <ExpensesPage {...props} />;
  }
  if (RECORD_PAGES.includes(page)) {
    const props: WorkspaceRecordsPageProps = {
      page,
      records: state.records,
      data: state.snapshot,
      canWrite: derived.pageCanWrite,
      onSave: operations.saveWorkspaceRecord,
      onConvert: operations.convertToInvoice,
      onNavigate: operations.navigate,
      error: state.errorText,
      onEditorShown: operations.recordEditorShown,
      onStartInvoice: (from) => {
        operations.navigate('Invoices');
        operations.startInvoiceFrom(from);
      },
    };
    // Created afresh for each page name.
    return <WorkspaceRecordsPage key={page} {...props} />;
  }
  if (page === 'Settings') {
    const props: SettingsPageProps = {
      initialSection: state.settingsSection,
      setActive: setters.setSettingsSection,
      startTour: () => operations.startTour('quillon-start-tour'),
      data: state.snapshot,
      records: state.records,
      workspaceImage: state.workspaceImage,
      saveImage: workspace.saveImage,
      business: state.businessDisplayName,
      setBusiness: setters.setBusinessDisplayName,
      theme: state.theme,
      setTheme: setters.setTheme,
      navigate: operations.navigate,
      onCompanySaved: operations.loadWorkspace,
      onPreferencesSaved: setters.setPreferences,
    };
    return (
      <SettingsPage {...props}>
        <SetupChecklist {...checklist} />
      </SettingsPage>
    );
  }
  // Every page name the workspace moves to is one of the above.
  return null;
}
