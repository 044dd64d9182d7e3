import { describe, expect, it } from 'vitest';
import {
  cashWeek,
  clockAngles,
  setupDone,
  topSellers,
  trendMonths,
  unpaidSentence,
  weekDates,
} from '../../src/workspace/overview/dashboard';
import type { Line, WorkspaceRecord } from '../../src/lib/types';
import { outstandingPayables } from '../../src/workspace/shell/derived';
import { expense, invoice, payment, snapshotOf } from './fixtures';

const line = (description: string, quantity: string, price: string): Line => ({ description, quantity, price, tax_rate: '0' });
const record = (kind: string, fields: Record<string, unknown> = {}): WorkspaceRecord => ({ id: kind, kind, name: kind, ...fields });

describe('clock hands', () => {
  it.each([
    [3, 30, 0, 105, 180],
    [15, 30, 0, 105, 180],
    [0, 0, 0, 0, 0],
    [12, 0, 30, 0.25, 3],
    [9, 45, 0, 292.5, 270],
    [23, 59, 59, 359.99, 359.9],
  ])('%i:%i:%i gives hour %f° and minute %f°', (h, m, s, hour, minute) => {
    const angles = clockAngles(new Date(2026, 10, 21, h, m, s));
    expect(angles.hour).toBeCloseTo(hour, 1);
    expect(angles.minute).toBeCloseTo(minute, 1);
  });

  it.each([
    [0, 'A fresh view of your finances. Make room for what comes next.'],
    [1, '1 unpaid invoice to keep an eye on. Keep your business moving.'],
    [2, '2 unpaid invoices to keep an eye on. Keep your business moving.'],
  ])('the sentence for %i unpaid', (unpaid, sentence) => {
    expect(unpaidSentence(unpaid)).toBe(sentence);
  });
});

describe('six-month trends', () => {
  it('runs from August to January in January, by the device clock', () => {
    const months = trendMonths(snapshotOf({}), new Date(2027, 0, 20, 10));
    expect(months.map((m) => `${m.key} ${m.label}`)).toEqual([
      '2026-08 Aug',
      '2026-09 Sep',
      '2026-10 Oct',
      '2026-11 Nov',
      '2026-12 Dec',
      '2027-01 Jan',
    ]);
  });

  it('sums issued subtotals and active expenses per month; drafts, cancelled and voided never count', () => {
    const data = snapshotOf({
      invoices: [
        invoice({ id: '1', issued_on: '2026-11-02', subtotal: 1000, total: 1200 }),
        invoice({ id: '2', issued_on: '2026-11-30', subtotal: 500, paid: 10000 }),
        invoice({ id: '3', issued_on: '2026-11-03', status: 'Draft', subtotal: 7 }),
        invoice({ id: '4', issued_on: '2026-11-03', status: 'Cancelled', subtotal: 9 }),
        invoice({ id: '5', issued_on: '2026-05-31', subtotal: 3 }),
      ],
      expenses: [
        expense({ id: 'a', paid_on: '2026-10-01', amount: 400 }),
        expense({ id: 'b', paid_on: '2026-10-09', amount: 99, reversed: true }),
      ],
    });
    const months = trendMonths(data, new Date(2026, 10, 21));
    expect(months.map((m) => [m.key, m.revenue, m.expenses])).toEqual([
      ['2026-06', 0, 0],
      ['2026-07', 0, 0],
      ['2026-08', 0, 0],
      ['2026-09', 0, 0],
      ['2026-10', 0, 400],
      ['2026-11', 1500, 0],
    ]);
  });
});

describe('top sellers', () => {
  it('groups by the trimmed description, case kept, and falls back for bad numbers', () => {
    const data = snapshotOf({
      invoices: [
        invoice({ id: '1', lines: [line('Consulting', '2', '100'), line('', '1', '5')] }),
        invoice({ id: '2', lines: [line('  Consulting ', '1.5', '10'), line('consulting', 'x', '30'), line('Ink', '0', 'abc')] }),
        invoice({ id: '3', status: 'Draft', lines: [line('Draft only', '1', '99999')] }),
      ],
    });
    expect(topSellers(data)).toEqual([
      { name: 'Consulting', total: 21500 },
      { name: 'consulting', total: 3000 },
      { name: 'Item', total: 500 },
      { name: 'Ink', total: 0 },
    ]);
  });

  it('keeps five, ties in the order first met', () => {
    const lines = ['A', 'B', 'C', 'D', 'E', 'F'].map((name) => line(name, '1', name === 'F' ? '9' : '1'));
    expect(topSellers(snapshotOf({ invoices: [invoice({ id: '1', lines })] })).map((s) => s.name)).toEqual(['F', 'A', 'B', 'C', 'D']);
  });
});

describe('supplier payables', () => {
  it('payables: a Partial bill of 1000.00 with 250.00 paid adds 75,000; Paid, empty and unreadable texts add nothing', () => {
    const records = [
      record('bill', { status: 'Partial', amount: '1000.00', paid_amount: '250.00' }),
      record('bill', { status: 'Paid', amount: '500.00', paid_amount: '' }),
      record('bill', { status: 'Unpaid', amount: '0.29', paid_amount: '' }),
      record('bill', { status: 'Unpaid', amount: '', paid_amount: undefined }),
      record('bill', { status: 'Unpaid', amount: 'n/a' }),
      record('item', { status: 'Unpaid', amount: '7.00' }),
    ];
    expect(outstandingPayables(records)).toBe(75029);
  });
});

describe('seven-day cash window', () => {
  it.each([
    ['2026-03-02', ['2026-02-24', '2026-02-25', '2026-02-26', '2026-02-27', '2026-02-28', '2026-03-01', '2026-03-02']],
    ['2026-01-03', ['2025-12-28', '2025-12-29', '2025-12-30', '2025-12-31', '2026-01-01', '2026-01-02', '2026-01-03']],
    ['2024-03-01', ['2024-02-24', '2024-02-25', '2024-02-26', '2024-02-27', '2024-02-28', '2024-02-29', '2024-03-01']],
    ['20260-01-02', ['20259-12-27', '20259-12-28', '20259-12-29', '20259-12-30', '20259-12-31', '20260-01-01', '20260-01-02']],
  ])('ending %s', (end, dates) => {
    expect(weekDates(end)).toEqual(dates);
  });

  it.each(['', '2026-02-30', '2026-13-01', '2026-3-1', 'tomorrow', '0000-00-00'])('%j does not read as a date: no days', (end) => {
    expect(weekDates(end)).toEqual([]);
    expect(cashWeek(snapshotOf({ payments: [payment({ id: 'p', paid_on: end })] }), end)).toEqual({
      days: [],
      top: 1,
      payments: 0,
      methods: [],
    });
  });

  it('counts payments and active expenses of the window; methods by total, ties as first met', () => {
    const data = snapshotOf({
      payments: [
        payment({ id: '1', paid_on: '2026-03-03', amount: 99999, method: 'Card' }),
        payment({ id: '2', paid_on: '2026-03-02', amount: 300, method: 'Bank transfer' }),
        payment({ id: '3', paid_on: '2026-03-01', amount: 700, method: 'Cash' }),
        payment({ id: '4', paid_on: '2026-02-24', amount: 300, method: 'Cheque' }),
        payment({ id: '5', paid_on: '2026-02-23', amount: 5000, method: 'Cash' }),
        payment({ id: '6', paid_on: '2026-02-24', amount: 300, method: 'Cash' }),
      ],
      expenses: [
        expense({ id: 'a', paid_on: '2026-03-01', amount: 1500 }),
        expense({ id: 'b', paid_on: '2026-03-01', amount: 9000, reversed: true }),
      ],
    });
    const week = cashWeek(data, '2026-03-02');
    expect(week.days.map((d) => [d.date.slice(-2), d.incoming, d.outgoing])).toEqual([
      ['24', 600, 0],
      ['25', 0, 0],
      ['26', 0, 0],
      ['27', 0, 0],
      ['28', 0, 0],
      ['01', 700, 1500],
      ['02', 300, 0],
    ]);
    expect(week.top).toBe(1500);
    expect(week.payments).toBe(1600);
    expect(week.methods).toEqual([
      { method: 'Cash', total: 1000 },
      { method: 'Bank transfer', total: 300 },
      { method: 'Cheque', total: 300 },
    ]);
  });
});

describe('setup steps', () => {
  it('nothing done with no data; five of five after the five records, the sixth never', () => {
    expect(setupDone([], snapshotOf({}))).toEqual([false, false, false, false, false, false]);
    const records = [record('business'), record('item'), record('bill')];
    const data = snapshotOf({
      customers: [{ id: 'c', name: 'Ann', email: '', address: '' }],
      invoices: [invoice({ id: '1', status: 'Draft' })],
    });
    expect(setupDone(records, data)).toEqual([true, true, true, true, true, false]);
  });
});
