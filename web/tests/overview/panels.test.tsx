import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import { CashActivityPanel } from '../../src/workspace/overview/CashActivityPanel';
import { FinancialTrendsPanel } from '../../src/workspace/overview/FinancialTrendsPanel';
import { expense, invoice, payment, snapshotOf } from './fixtures';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 2, 10));
});
afterEach(() => vi.useRealTimers());

describe('FinancialTrendsPanel', () => {
  it('scales bars to the largest month, at least 6 px, with their tooltips and totals', () => {
    const data = snapshotOf({
      invoices: [invoice({ id: '1', issued_on: '2026-03-01', subtotal: 40000 }), invoice({ id: '2', issued_on: '2026-01-09', subtotal: 10000 })],
      expenses: [expense({ id: 'e', paid_on: '2026-02-14', amount: 100 })],
    });
    const { container } = render(<FinancialTrendsPanel data={data} records={[]} />);
    const bars = Array.from(container.querySelectorAll('.trends-pair span'), (bar) => [bar.getAttribute('title'), (bar as HTMLElement).style.height]);
    expect(bars.slice(6)).toEqual([
      [`Revenue: ${formatMoney(10000)}`, '30px'],
      [`Expenses: ${formatMoney(0)}`, '6px'],
      [`Revenue: ${formatMoney(0)}`, '6px'],
      [`Expenses: ${formatMoney(100)}`, '6px'],
      [`Revenue: ${formatMoney(40000)}`, '120px'],
      [`Expenses: ${formatMoney(0)}`, '6px'],
    ]);
    expect(Array.from(container.querySelectorAll('.trends-month small'), (n) => n.textContent)).toEqual(['Oct', 'Nov', 'Dec', 'Jan', 'Feb', 'Mar']);
    expect(Array.from(container.querySelectorAll('.trends-totals strong'), (n) => n.textContent)).toEqual([formatMoney(50000), formatMoney(100)]);
    expect(container.querySelector('.top-sellers-empty')!.textContent).toBe('No sales recorded yet.');
  });
});

describe('CashActivityPanel', () => {
  it('draws the week ending at the end date, with bars against its largest day and the methods', () => {
    const data = snapshotOf({
      payments: [payment({ id: 'p', paid_on: '2026-03-02', amount: 2000, method: 'Card' }), payment({ id: 'q', paid_on: '2026-02-24', amount: 500, method: 'Cash' })],
      expenses: [expense({ id: 'e', paid_on: '2026-02-28', amount: 1000 })],
    });
    const { container } = render(<CashActivityPanel data={data} end="2026-03-02" loaded />);
    expect(container.querySelector('.home-analytics p')!.textContent).toBe('2026-02-24 – 2026-03-02');
    const days = Array.from(container.querySelectorAll('.home-chart > div'));
    expect(days.map((day) => day.querySelector('small')!.textContent)).toEqual(['24', '25', '26', '27', '28', '01', '02']);
    expect(days[4].getAttribute('title')).toBe(`2026-02-28 · Payments ${formatMoney(0)} · Expenses ${formatMoney(1000)}`);
    const heights = (day: Element) => Array.from(day.querySelectorAll('span'), (bar) => (bar as HTMLElement).style.height);
    expect([heights(days[0]), heights(days[4]), heights(days[6])]).toEqual([['25%', '0%'], ['0%', '50%'], ['100%', '0%']]);
    expect(Array.from(container.querySelectorAll('.home-method progress'), (bar) => [bar.getAttribute('aria-label'), bar.getAttribute('value'), bar.getAttribute('max')])).toEqual([
      ['Card', '2000', '2500'],
      ['Cash', '500', '2500'],
    ]);
  });
});
