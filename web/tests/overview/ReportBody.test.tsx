import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import { OverviewPage, ReportsPage } from '../../src/workspace/overview/ReportBody';
import { OverdueNotifications } from '../../src/workspace/shell/OverdueNotifications';
import { ledgerFigures } from '../../src/workspace/shell/derived';
import { invoice, snapshotOf } from './fixtures';
import { pageProps } from './props';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(new Date(2026, 2, 21, 9, 15, 0));
});
afterEach(() => vi.useRealTimers());

const figures = () => Array.from(document.querySelectorAll('.stat strong')).map((node) => node.textContent);
const exportButton = () => screen.getByRole('button', { name: 'Export CSV' }) as HTMLButtonElement;

describe('figures and their states', () => {
  it('before the data is read: dashes, export disabled, preview texts, no step complete', () => {
    render(<OverviewPage {...pageProps({ loaded: false, invoiceRevenue: 500 })} />);
    expect(figures()).toEqual(['—', '—', '—', '—']);
    expect(Array.from(document.querySelectorAll('.cash-chart strong, .summary-foot strong'), (n) => n.textContent)).toEqual(['—', '—', '—', '—']);
    expect(exportButton().disabled).toBe(true);
    expect(screen.getByText('A little clarity for every day.')).toBeTruthy();
    expect(screen.getByText('Connect through the desktop app to see your balances.')).toBeTruthy();
    expect(screen.getByText('Open the desktop workspace to see recorded payments.')).toBeTruthy();
    expect(screen.getByText('0 of 5 core setup steps complete · Click any step to get started')).toBeTruthy();
  });

  it('a negative net movement, equal bars full, the payables in red once above zero', () => {
    const props = pageProps({ paymentsReceived: 4000, paidExpenses: 4000, invoiceRevenue: 123456, outstandingPayables: 75000 });
    const { rerender } = render(<ReportsPage {...props} />);
    expect(figures()).toEqual([formatMoney(123456), formatMoney(4000), formatMoney(4000), formatMoney(0)]);
    const bars = () => screen.getAllByRole('progressbar').map((bar) => [bar.getAttribute('aria-label'), bar.getAttribute('value'), bar.getAttribute('max')]);
    expect(bars()).toEqual([['Payments', '4000', '4000'], ['Expenses', '4000', '4000']]);
    expect(document.querySelector('.summary-foot:last-child strong')!.className).toBe('owing');
    expect(document.querySelector('.summary-foot:last-child strong')!.textContent).toBe(formatMoney(75000));

    rerender(<ReportsPage {...props} paymentsReceived={1000} paidExpenses={5000} outstandingPayables={0} />);
    expect(figures()[3]).toBe(formatMoney(-4000));
    expect(formatMoney(-4000)).toContain('40.00');
    expect(document.querySelector('.summary-foot:last-child strong')!.className).toBe('');

    rerender(<ReportsPage {...props} paymentsReceived={0} paidExpenses={0} />);
    expect(bars()).toEqual([['Payments', '0', '1'], ['Expenses', '0', '1']]);
  });

  it('an invalid range replaces figures and lists with the error; clock and checklist stay', () => {
    const props = pageProps({ rangeValid: false, reportFrom: '2026-03-22' });
    render(<OverviewPage {...props} />);
    expect(screen.getByRole('alert').textContent).toBe('Choose a valid date range; the end must be on or after the start.');
    expect(document.querySelector('.stats')).toBeNull();
    expect(document.querySelector('.dashboard-grid')).toBeNull();
    expect(document.querySelector('table')).toBeNull();
    expect(screen.getByRole('region', { name: "Today's business overview" })).toBeTruthy();
    expect(document.querySelector('.getting-started')).toBeTruthy();
    expect(exportButton().disabled).toBe(true);
  });

  it('edits the range through its setters and exports when enabled', () => {
    const props = pageProps();
    render(<ReportsPage {...props} />);
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-01-01' } });
    fireEvent.change(screen.getByLabelText('To'), { target: { value: '2026-12-31' } });
    expect(props.setReportFrom).toHaveBeenCalledWith('2026-01-01');
    expect(props.setReportTo).toHaveBeenCalledWith('2026-12-31');
    fireEvent.click(exportButton());
    expect(props.exportReportCsv).toHaveBeenCalledTimes(1);
  });
});

describe('needs your attention', () => {
  // Snapshot order: highest numbers first. Today is 2026-03-21.
  const invoices = [
    invoice({ id: '9', customer_name: 'Due today', due_on: '2026-03-21' }),
    invoice({ id: '8', customer_name: 'Eight', due_on: '2026-03-20', total: 5000, paid: 1500 }),
    invoice({ id: '7', customer_name: 'Seven', due_on: '2026-03-01' }),
    invoice({ id: '6', customer_name: 'Paid', due_on: '2026-01-01', paid: 1000 }),
    invoice({ id: '5', customer_name: 'Draft', due_on: '2026-01-01', status: 'Draft' }),
    invoice({ id: '4', customer_name: 'Four', due_on: '2026-02-01' }),
    invoice({ id: '3', customer_name: 'Three', due_on: '2026-02-01' }),
    invoice({ id: '2', customer_name: 'Two', due_on: '2025-02-01' }),
    invoice({ id: '1', customer_name: 'Cancelled', due_on: '2025-02-01', status: 'Cancelled' }),
  ];

  it('lists the first four of five overdue invoices and opens one on the Invoices page', () => {
    const props = pageProps({ snapshot: snapshotOf({ invoices }) });
    render(<OverviewPage {...props} />);
    const rows = Array.from(document.querySelectorAll('.quick-link'));
    expect(rows.map((row) => row.querySelector('b')!.textContent)).toEqual(['Eight', 'Seven', 'Four', 'Three']);
    expect(rows[0].textContent).toContain('INV-00008 · due 2026-03-20');
    expect(rows[0].textContent).toContain(formatMoney(3500));
    fireEvent.click(rows[1]);
    expect(props.navigate).toHaveBeenCalledWith('Invoices');
    expect(props.setOpenInvoiceId).toHaveBeenCalledWith('7');
    expect(vi.mocked(props.navigate).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(props.setOpenInvoiceId).mock.invocationCallOrder[0]);

    // The summary above the page counts all five; its badge only marks that there are some.
    const count = ledgerFigures(props.snapshot, '2026-03-21').overdueCount;
    const { container } = render(<OverdueNotifications count={count} loaded open={vi.fn()} />);
    expect(container.querySelector('.home-notifications b')!.textContent).toBe('1');
    expect(container.querySelector('.home-notifications-status')!.textContent).toBe('5 overdue');
  });

  it('is all caught up when nothing is past due', () => {
    render(<OverviewPage {...pageProps({ snapshot: snapshotOf({ invoices: invoices.slice(0, 1) }) })} />);
    expect(screen.getByText('You’re all caught up.')).toBeTruthy();
    expect(screen.getByText('No overdue invoices.')).toBeTruthy();
  });
});

describe('invoice panel', () => {
  const invoices = Array.from({ length: 8 }, (_, i) => invoice({ id: String(8 - i), status: i === 0 ? 'Draft' : 'Issued' }));
  const numbers = () => Array.from(document.querySelectorAll('tbody tr td:first-child strong'), (n) => n.textContent);

  it('Overview shows the six most recent of any status', () => {
    render(<OverviewPage {...pageProps({ snapshot: snapshotOf({ invoices }) })} />);
    expect(screen.getByRole('heading', { name: 'Recent invoices' })).toBeTruthy();
    expect(numbers()).toEqual(['INV-00008', 'INV-00007', 'INV-00006', 'INV-00005', 'INV-00004', 'INV-00003']);
  });

  it('Reports lists the period invoices it is given, and All invoices navigates', () => {
    const props = pageProps({ snapshot: snapshotOf({ invoices }), periodInvoices: [invoices[3], invoices[5]] });
    render(<ReportsPage {...props} />);
    expect(screen.getByRole('heading', { name: 'Invoices in this period' })).toBeTruthy();
    expect(numbers()).toEqual(['INV-00005', 'INV-00003']);
    expect(document.querySelector('.overview-clock-hero, .getting-started, .home-analytics')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'All invoices' }));
    expect(props.navigate).toHaveBeenCalledWith('Invoices');
  });
});

describe('setup checklist and cash activity', () => {
  it('each step opens its page; the sixth shows a question mark', () => {
    const props = pageProps({ records: [{ id: 'business', kind: 'business', name: 'Shop' }] });
    render(<OverviewPage {...props} />);
    const steps = within(document.querySelector('.setup-steps') as HTMLElement).getAllByRole('button');
    expect(steps.map((step) => step.title)).toEqual([
      'Open Business setup',
      'Open Customers',
      'Open Products & services',
      'Open Invoices',
      'Open Supplier bills',
      'Open Settings',
    ]);
    expect(steps.map((step) => step.querySelector('.step-number')!.textContent)).toEqual(['', '2', '3', '4', '5', '?']);
    expect(steps[0].querySelector('.step-number.complete svg')).toBeTruthy();
    fireEvent.click(steps[0]);
    expect(props.navigate).toHaveBeenLastCalledWith('Business setup');
    expect(screen.getByText('1 of 5 core setup steps complete · Click any step to get started')).toBeTruthy();
  });

  it('an end date that is not a calendar date leaves an empty week instead of failing', () => {
    render(<OverviewPage {...pageProps({ reportTo: '2026-02-30' })} />);
    const cash = document.querySelector('.home-analytics')!;
    expect(cash.querySelectorAll('.home-bars')).toHaveLength(0);
    expect(cash.textContent).toContain('No payments recorded in these seven days.');
  });
});
