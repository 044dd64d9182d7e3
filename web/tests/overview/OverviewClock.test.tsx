import { act, render, screen } from '@testing-library/react';
import type { ComponentProps } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OverviewPage } from '../../src/workspace/overview/ReportBody';
import { OverviewClock } from '../../src/workspace/overview/OverviewClock';
import { invoice, snapshotOf } from './fixtures';
import { pageProps } from './props';

// Every other part of the Overview counts its renders, so a tick that redraws more than the clock shows.
const renders = vi.hoisted(() => ({ table: 0, trends: 0, cash: 0, checklist: 0 }));
vi.mock('../../src/workspace/invoices/InvoiceTable', async (load) => {
  const { InvoiceTable } = await load<typeof import('../../src/workspace/invoices/InvoiceTable')>();
  return { InvoiceTable: (props: ComponentProps<typeof InvoiceTable>) => (renders.table++, InvoiceTable(props)) };
});
vi.mock('../../src/workspace/overview/FinancialTrendsPanel', async (load) => {
  const { FinancialTrendsPanel } = await load<typeof import('../../src/workspace/overview/FinancialTrendsPanel')>();
  return { FinancialTrendsPanel: (props: ComponentProps<typeof FinancialTrendsPanel>) => (renders.trends++, <FinancialTrendsPanel {...props} />) };
});
vi.mock('../../src/workspace/overview/CashActivityPanel', async (load) => {
  const { CashActivityPanel } = await load<typeof import('../../src/workspace/overview/CashActivityPanel')>();
  return { CashActivityPanel: (props: ComponentProps<typeof CashActivityPanel>) => (renders.cash++, <CashActivityPanel {...props} />) };
});
vi.mock('../../src/workspace/overview/SetupChecklist', async (load) => {
  const { SetupChecklist } = await load<typeof import('../../src/workspace/overview/SetupChecklist')>();
  return { SetupChecklist: (props: ComponentProps<typeof SetupChecklist>) => (renders.checklist++, <SetupChecklist {...props} />) };
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(new Date(2026, 10, 21, 15, 30, 0));
});
afterEach(() => vi.useRealTimers());

const hands = () =>
  ['.clock-hour', '.clock-minute'].map((selector) => document.querySelector(selector)!.getAttribute('transform'));

describe('OverviewClock', () => {
  it('draws sixty ticks and the hands for the instant, then creeps each second', () => {
    render(<OverviewClock unpaid={1} />);
    expect(document.querySelectorAll('.clock-major')).toHaveLength(12);
    expect(document.querySelectorAll('.clock-minor')).toHaveLength(48);
    expect(document.querySelector('.clock-minor')!.getAttribute('transform')).toBe('rotate(6 80 80)');
    expect(hands()).toEqual(['rotate(105 80 80)', 'rotate(180 80 80)']);
    const time = screen.getByText((_, node) => node?.tagName === 'TIME');
    expect(time.getAttribute('datetime')).toBe(new Date(2026, 10, 21, 15, 30, 0).toISOString());
    const local = new Date(2026, 10, 21, 15, 30, 0).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });
    expect(time.textContent).toBe(`${local} · Device local time`);
    expect(screen.getByRole('heading').textContent).toBe(
      new Date(2026, 10, 21).toLocaleDateString(undefined, { weekday: 'long', month: 'long', day: 'numeric' }),
    );
    expect(screen.getByText('1 unpaid invoice to keep an eye on. Keep your business moving.')).toBeTruthy();
    act(() => vi.advanceTimersByTime(30_000));
    expect(hands()).toEqual(['rotate(105.25 80 80)', 'rotate(183 80 80)']);
  });

  it('redraws at once when the page is shown again, and stops its timer and listener at unmount', () => {
    const { unmount } = render(<OverviewClock unpaid={0} />);
    vi.setSystemTime(new Date(2026, 10, 21, 16, 0, 0));
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(hands()).toEqual(['rotate(120 80 80)', 'rotate(0 80 80)']);
    const removed = vi.spyOn(document, 'removeEventListener');
    unmount();
    expect(removed).toHaveBeenCalledWith('visibilitychange', expect.any(Function));
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a tick redraws the clock alone, not the rest of the Overview', () => {
    const snapshot = snapshotOf({ invoices: [invoice({ id: '1' }), invoice({ id: '2', status: 'Draft' })] });
    render(<OverviewPage {...pageProps({ snapshot })} />);
    const before = { ...renders };
    expect(before.table).toBeGreaterThan(0);
    const time = () => document.querySelector('time')!.getAttribute('datetime');
    const seen = new Set([time()]);
    for (let i = 0; i < 5; i += 1) {
      act(() => vi.advanceTimersByTime(1000));
      seen.add(time());
    }
    expect(seen.size).toBe(6);
    expect(renders).toEqual(before);
  });
});
