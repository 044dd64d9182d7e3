import { describe, expect, it } from 'vitest';
import { displayStatus, formatMoney, todayIso } from '../src/lib/format';

const today = '2026-03-15';
const row = (status: string, paid: number, total: number, due_on: string) => ({ status, paid, total, due_on });

describe('displayStatus', () => {
  it.each([
    [row('Issued', 5000, 5000, '2026-02-10'), 'Paid'],
    [row('Issued', 0, 5000, '2026-03-15'), 'Issued'],
    [row('Issued', 100, 5000, '2026-03-14'), 'Overdue'],
    [row('Issued', 100, 5000, '2026-03-16'), 'Partially Paid'],
    [row('Draft', 0, 5000, '2026-01-01'), 'Draft'],
    [row('Cancelled', 0, 5000, '2026-01-01'), 'Cancelled'],
  ])('%j shows %s', (invoice, expected) => {
    expect(displayStatus(invoice, today)).toBe(expected);
  });
});

describe('todayIso', () => {
  it('uses the local calendar with zero padding', () => {
    expect(todayIso(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
    expect(todayIso(new Date(2026, 11, 31, 0, 1))).toBe('2026-12-31');
  });
});

describe('formatMoney', () => {
  it('formats cents as rupees with grouping and two decimals', () => {
    const text = formatMoney(123456789);
    expect(text).toContain('1,234,567.89');
    expect(text).toMatch(/Rs|LKR|රු/);
    expect(formatMoney(5)).toContain('0.05');
  });
});
