// Page properties as the workspace hands them down, with a report period given outright.
import { vi } from 'vitest';
import type { OverviewPageProps } from '../../src/workspace/shell/pageProps';
import { snapshotOf } from './fixtures';

export function pageProps(fields: Partial<OverviewPageProps> = {}): OverviewPageProps {
  return {
    reportFrom: '2026-03-01',
    setReportFrom: vi.fn(),
    reportTo: '2026-03-21',
    setReportTo: vi.fn(),
    rangeValid: true,
    periodInvoices: [],
    periodPayments: [],
    periodExpenses: [],
    invoiceRevenue: 0,
    paymentsReceived: 0,
    paidExpenses: 0,
    outstandingReceivables: 0,
    outstandingPayables: 0,
    loaded: true,
    snapshot: snapshotOf({}),
    navigate: vi.fn(),
    setOpenInvoiceId: vi.fn(),
    exportReportCsv: vi.fn(),
    unpaid: 0,
    records: [],
    ...fields,
  };
}
