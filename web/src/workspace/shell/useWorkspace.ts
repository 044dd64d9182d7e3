// The workspace's shared state and its operations: loading the business data, the three kinds of
// write (a ledger mutation, a record save, a quotation's conversion), moving between pages, the
// one dialog, the notices, the report period, the tour, the theme and the preferences.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { todayIso } from '../../lib/format';
import { errorText as messageOf, invokeCommand, isDesktop } from '../../lib/ipc';
import { emptySnapshot } from '../../lib/ledger';
import { loadPreferences, type Preferences } from '../../lib/preferences';
import { readStored, STORAGE_KEYS } from '../../lib/storage';
import type { DialogRequest, Mutation, Snapshot, WorkspaceRecord } from '../../lib/types';
import { keepTheme, storedTheme, type Theme } from '../../lib/window';
import {
  firstOfMonth,
  ledgerFigures,
  newCustomerRequest,
  newExpenseRequest,
  newInvoiceRequest,
  outstandingPayables,
  periodFigures,
  visibleInvoices,
} from './derived';
import type { InvoicePrefill, PrintMode, WorkspaceOperations } from './pageProps';

export const SAVED_TEXT = 'Saved on this device.';
export const RECORD_SAVED_TEXT = 'Saved. Your workspace is up to date.';
export const DRAFT_READY_TEXT = 'Invoice draft ready. Review the due date and details before issuing.';
export const CUSTOMER_FIRST_TEXT = 'Add a customer first, then create an invoice.';

type TourOrigin = { page: string; launcher: string };

// The page each tour step shows, from the tour's own steps; none leaves the page as it is.
export type TourPage = (index: number) => string | undefined;

export function useWorkspace(accountCanWrite: boolean, tourPage: TourPage) {
  const desktop = isDesktop();
  const [currentPage, setCurrentPage] = useState('Overview');
  const [snapshot, setSnapshot] = useState<Snapshot>(emptySnapshot);
  const [records, setRecords] = useState<WorkspaceRecord[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [noticeText, setNoticeText] = useState('');
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  // A record page's editor is open: it shows the warning itself, and no notice may lie over it.
  const [recordEditorOpen, setRecordEditorOpen] = useState(false);
  const [imageBusy, setImageBusy] = useState(false);
  const [openInvoiceId, setOpenInvoiceId] = useState<string | null>(null);
  const [searchText, setSearchText] = useState('');
  const [statusFilter, setStatusFilter] = useState('All');
  const [reportTo, setReportTo] = useState(() => todayIso());
  const [reportFrom, setReportFrom] = useState(() => firstOfMonth(reportTo));
  const [preferences, setPreferences] = useState<Preferences>(loadPreferences);
  const [printMode, setPrintMode] = useState<PrintMode>(() => (preferences.defaultPrintMode === 'thermal' ? 'thermal' : 'a4'));
  const [theme, setTheme] = useState<Theme>(() => storedTheme());
  const [workspaceImage, setWorkspaceImage] = useState(() => readStored(STORAGE_KEYS.workspaceImage));
  const [businessDisplayName, setBusinessDisplayName] = useState(() => readStored(STORAGE_KEYS.business) || 'Corvane Solutions');
  const [settingsSection, setSettingsSection] = useState('profile');
  const [recoveryCount, setRecoveryCount] = useState(0);
  const [tourStep, setTourStep] = useState<number | null>(null);
  const tourOrigin = useRef<TourOrigin | null>(null);

  // Set and read synchronously, so a second submit in the same moment is dropped.
  const inFlight = useRef(false);
  // Loads are numbered as they start; a load's answers are applied only when no load that started
  // after it has applied its own, so an overtaken load never replaces newer data.
  const loadsStarted = useRef(0);
  const newestApplied = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const loadWorkspace = useCallback(async () => {
    if (!isDesktop()) return;
    const load = ++loadsStarted.current;
    try {
      const [nextSnapshot, nextRecords] = await Promise.all([invokeCommand('get_snapshot'), invokeCommand('workspace_data')]);
      if (!mounted.current || load < newestApplied.current) return;
      newestApplied.current = load;
      setSnapshot(nextSnapshot);
      setRecords(nextRecords);
      const business = nextRecords.find((record) => record.kind === 'business');
      if (business && !readStored(STORAGE_KEYS.business)) setBusinessDisplayName(business.name);
      setLoaded(true);
    } catch (reason) {
      if (!mounted.current || load < newestApplied.current) return;
      setErrorText(messageOf(reason));
    }
  }, []);

  useEffect(() => {
    void loadWorkspace();
  }, [loadWorkspace]);

  useEffect(() => {
    keepTheme(theme);
  }, [theme]);

  const navigate = useCallback((page: string) => {
    setCurrentPage(page);
    setSearchText('');
    setStatusFilter('All');
    setOpenInvoiceId(null);
    setNoticeText('');
    setErrorText('');
  }, []);

  const openDialog = useCallback((request: DialogRequest) => {
    setErrorText('');
    setDialog(request);
  }, []);

  // Called by a record page as its editor opens and closes. A success notice left from before is
  // done with once the user goes on to the next record.
  const recordEditorShown = useCallback((open: boolean) => {
    setRecordEditorOpen(open);
    if (open) setNoticeText('');
  }, []);

  const submitMutation = useCallback(
    async (mutation: Mutation) => {
      if (inFlight.current) return;
      inFlight.current = true;
      setSaving(true);
      setErrorText('');
      setNoticeText('');
      try {
        await invokeCommand('mutate', { mutation });
        setDialog(null);
        setNoticeText(SAVED_TEXT);
        await loadWorkspace();
      } catch (reason) {
        setErrorText(messageOf(reason));
      } finally {
        inFlight.current = false;
        if (mounted.current) setSaving(false);
      }
    },
    [loadWorkspace],
  );

  const saveWorkspaceRecord = useCallback(
    async (record: WorkspaceRecord) => {
      setErrorText('');
      try {
        await invokeCommand('workspace_save', { record, convert: false });
      } catch (reason) {
        setErrorText(messageOf(reason));
        return false;
      }
      await loadWorkspace();
      setNoticeText(RECORD_SAVED_TEXT);
      return true;
    },
    [loadWorkspace],
  );

  const convertToInvoice = useCallback(
    async (record: WorkspaceRecord) => {
      setErrorText('');
      let invoiceId: string;
      try {
        invoiceId = await invokeCommand('workspace_save', { record, convert: true });
      } catch (reason) {
        setErrorText(messageOf(reason));
        return;
      }
      await loadWorkspace();
      navigate('Invoices');
      setOpenInvoiceId(invoiceId);
      setNoticeText(DRAFT_READY_TEXT);
    },
    [loadWorkspace, navigate],
  );

  // The overdue test follows the calendar: a new day counts afresh at the next drawing.
  const today = todayIso();
  const ledger = useMemo(() => ledgerFigures(snapshot, today), [snapshot, today]);
  const period = useMemo(
    () => periodFigures(ledger, snapshot.payments, reportFrom, reportTo),
    [ledger, snapshot.payments, reportFrom, reportTo],
  );
  const payables = useMemo(() => outstandingPayables(records), [records]);
  const businessRecord = useMemo(() => records.find((record) => record.kind === 'business'), [records]);
  const shownInvoices = useMemo(
    () => visibleInvoices(snapshot.invoices, statusFilter, searchText, today),
    [snapshot.invoices, statusFilter, searchText, today],
  );
  const openInvoice = useMemo(
    () => (openInvoiceId === null ? undefined : snapshot.invoices.find((invoice) => invoice.id === openInvoiceId)),
    [snapshot.invoices, openInvoiceId],
  );
  const pageCanWrite = desktop && loaded && !saving && accountCanWrite;

  // Read at the moment of use, so a shortcut or a button acts on the data as it is then.
  const current = useRef({ snapshot, preferences, businessRecord, currentPage });
  current.current = { snapshot, preferences, businessRecord, currentPage };

  const openNewCustomer = useCallback(() => openDialog(newCustomerRequest()), [openDialog]);
  const openNewExpense = useCallback(() => openDialog(newExpenseRequest()), [openDialog]);

  // A new draft in the invoice dialog; `from` fills its customer, lines and notes (a recurring
  // template's), its dates are those of every new draft.
  const startInvoiceFrom = useCallback(
    (from: InvoicePrefill | null) => {
      const { snapshot: data, preferences: prefs, businessRecord: business } = current.current;
      if (data.customers.length === 0) {
        navigate('Customers');
        openDialog(newCustomerRequest());
        setNoticeText(CUSTOMER_FIRST_TEXT);
        return;
      }
      openDialog(newInvoiceRequest(data, prefs, business, new Date(), from));
    },
    [navigate, openDialog],
  );

  const startNewInvoice = useCallback(() => startInvoiceFrom(null), [startInvoiceFrom]);

  const moveTour = useCallback(
    (index: number) => {
      const page = tourPage(index);
      if (page) setCurrentPage(page);
      setTourStep(index);
    },
    [tourPage],
  );

  const startTour = useCallback(
    (launcher: string) => {
      tourOrigin.current = { page: current.current.currentPage, launcher };
      moveTour(0);
    },
    [moveTour],
  );

  const closeTour = useCallback(() => {
    setTourStep(null);
    if (tourOrigin.current) setCurrentPage(tourOrigin.current.page);
  }, []);

  // Once the tour has ended, the button that started it has the focus again.
  useEffect(() => {
    if (tourStep !== null || !tourOrigin.current) return;
    document.getElementById(tourOrigin.current.launcher)?.focus();
    tourOrigin.current = null;
  }, [tourStep]);

  const openSettings = useCallback(
    (section: string) => {
      setSettingsSection(section);
      navigate('Settings');
    },
    [navigate],
  );

  // A refused write (a photo too large for the storage) is thrown to the Settings profile, which
  // reports it.
  const saveImage = useCallback((dataUrl: string) => {
    window.localStorage.setItem(STORAGE_KEYS.workspaceImage, dataUrl);
    setWorkspaceImage(dataUrl);
  }, []);

  const recover = useCallback(() => {
    navigate('Overview');
    setRecoveryCount((count) => count + 1);
  }, [navigate]);

  const operations: WorkspaceOperations = {
    loadWorkspace,
    submitMutation,
    saveWorkspaceRecord,
    convertToInvoice,
    navigate,
    openDialog,
    recordEditorShown,
    startNewInvoice,
    startInvoiceFrom,
    startTour,
    moveTour,
    closeTour,
  };

  return {
    desktop,
    state: {
      currentPage,
      snapshot,
      records,
      loaded,
      saving,
      errorText,
      noticeText,
      dialog,
      recordEditorOpen,
      imageBusy,
      openInvoiceId,
      searchText,
      statusFilter,
      reportFrom,
      reportTo,
      preferences,
      printMode,
      theme,
      workspaceImage,
      businessDisplayName,
      settingsSection,
      recoveryCount,
      tourStep,
    },
    setters: {
      setErrorText,
      setNoticeText,
      setDialog,
      setImageBusy,
      setOpenInvoiceId,
      setSearchText,
      setStatusFilter,
      setReportFrom,
      setReportTo,
      setPreferences,
      setPrintMode,
      setTheme,
      setBusinessDisplayName,
      setSettingsSection,
    },
    derived: {
      ...ledger,
      ...period,
      outstandingPayables: payables,
      businessRecord,
      visibleInvoices: shownInvoices,
      openInvoice,
      pageCanWrite,
    },
    operations,
    openNewCustomer,
    openNewExpense,
    openSettings,
    saveImage,
    recover,
  };
}

export type Workspace = ReturnType<typeof useWorkspace>;
