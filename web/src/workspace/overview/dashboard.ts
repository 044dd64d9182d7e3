// The arithmetic of the Overview dashboard panels: clock hands, six-month trends, top sellers, the
// seven-day cash window and the setup steps. Pure functions of the data they are given; each one
// walks its lists once, so the panels can memoise them per change of the snapshot.

import type { Snapshot, WorkspaceRecord } from '../../lib/types';

// Hand angles in degrees from twelve o'clock. No second hand: both hands creep with the seconds.
export function clockAngles(instant: Date): { hour: number; minute: number } {
  const minutes = instant.getMinutes() + instant.getSeconds() / 60;
  const hours = (instant.getHours() % 12) + minutes / 60;
  return { hour: 30 * hours, minute: 6 * minutes };
}

export function unpaidSentence(unpaid: number): string {
  if (unpaid <= 0) return 'A fresh view of your finances. Make room for what comes next.';
  return `${unpaid} unpaid ${unpaid === 1 ? 'invoice' : 'invoices'} to keep an eye on. Keep your business moving.`;
}

const pad = (value: number, width: number) => String(value).padStart(width, '0');

export type TrendMonth = { key: string; label: string; revenue: number; expenses: number };

const monthLabel = new Intl.DateTimeFormat('en-US', { month: 'short', timeZone: 'UTC' });

// The current local month and the five before it, oldest first, by the device's clock.
export function trendMonths(snapshot: Snapshot, now: Date): TrendMonth[] {
  const months: TrendMonth[] = [];
  for (let back = 5; back >= 0; back -= 1) {
    const first = new Date(now.getFullYear(), now.getMonth() - back, 1);
    const label = monthLabel.format(new Date(Date.UTC(2000, first.getMonth(), 15)));
    months.push({ key: `${pad(first.getFullYear(), 4)}-${pad(first.getMonth() + 1, 2)}`, label, revenue: 0, expenses: 0 });
  }
  const byKey = new Map(months.map((month) => [month.key, month]));
  for (const invoice of snapshot.invoices) {
    if (invoice.status !== 'Issued') continue;
    const month = byKey.get(invoice.issued_on.slice(0, 7));
    if (month) month.revenue += invoice.subtotal;
  }
  for (const expense of snapshot.expenses) {
    if (expense.reversed) continue;
    const month = byKey.get(expense.paid_on.slice(0, 7));
    if (month) month.expenses += expense.amount;
  }
  return months;
}

// A typed decimal as a number; NaN when the text is not one (an empty text is not a number here).
function decimal(text: unknown): number {
  if (typeof text !== 'string' || text.trim() === '') return Number.NaN;
  return Number(text);
}

export type Seller = { name: string; total: number };

// The five best-selling lines of every issued invoice, grouped by their trimmed description.
export function topSellers(snapshot: Snapshot, limit = 5): Seller[] {
  const totals = new Map<string, number>();
  for (const invoice of snapshot.invoices) {
    if (invoice.status !== 'Issued') continue;
    for (const line of invoice.lines ?? []) {
      const name = (line.description ?? '').trim() || 'Item';
      const quantity = decimal(line.quantity);
      const price = decimal(line.price);
      const amount = (Number.isFinite(quantity) && quantity !== 0 ? quantity : 1) * (Number.isFinite(price) ? price : 0) * 100;
      totals.set(name, (totals.get(name) ?? 0) + amount);
    }
  }
  // The sort is stable, so equal totals keep the order in which their names were first met.
  return Array.from(totals, ([name, total]) => ({ name, total }))
    .sort((a, b) => b.total - a.total)
    .slice(0, limit);
}

const DAY_MS = 86_400_000;

// The calendar date as noon UTC, or null when the text is not a real date (2026-02-30, a cleared
// field). Years of more than four digits, which the date field accepts, still read.
function noonUtc(date: string): Date | null {
  const match = /^(\d{4,6})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const noon = new Date(Date.UTC(2000, 0, 1, 12));
  noon.setUTCFullYear(year, month - 1, day);
  if (Number.isNaN(noon.getTime()) || noon.getUTCMonth() !== month - 1 || noon.getUTCDate() !== day) return null;
  return noon;
}

function isoDay(instant: Date): string {
  return `${pad(instant.getUTCFullYear(), 4)}-${pad(instant.getUTCMonth() + 1, 2)}-${pad(instant.getUTCDate(), 2)}`;
}

// The seven dates ending at `end`, oldest first; none when `end` does not read as a date.
export function weekDates(end: string): string[] {
  const last = noonUtc(end);
  if (!last) return [];
  return [6, 5, 4, 3, 2, 1, 0].map((back) => isoDay(new Date(last.getTime() - back * DAY_MS)));
}

export type CashDay = { date: string; incoming: number; outgoing: number };
export type CashWeek = { days: CashDay[]; top: number; payments: number; methods: { method: string; total: number }[] };

export function cashWeek(snapshot: Snapshot, end: string): CashWeek {
  const days = weekDates(end).map((date) => ({ date, incoming: 0, outgoing: 0 }));
  const byDate = new Map(days.map((day) => [day.date, day]));
  const methods = new Map<string, number>();
  for (const payment of snapshot.payments) {
    const day = byDate.get(payment.paid_on);
    if (!day) continue;
    day.incoming += payment.amount;
    methods.set(payment.method, (methods.get(payment.method) ?? 0) + payment.amount);
  }
  for (const expense of snapshot.expenses) {
    const day = byDate.get(expense.paid_on);
    if (day && !expense.reversed) day.outgoing += expense.amount;
  }
  let top = 1;
  let payments = 0;
  for (const day of days) {
    top = Math.max(top, day.incoming, day.outgoing);
    payments += day.incoming;
  }
  return {
    days,
    top,
    payments,
    methods: Array.from(methods, ([method, total]) => ({ method, total })).sort((a, b) => b.total - a.total),
  };
}

export type SetupStep = { name: string; description: string; counted: boolean };

export const SETUP_STEPS: readonly SetupStep[] = [
  { name: 'Business setup', description: 'Add business identity & payment details', counted: true },
  { name: 'Customers', description: 'Add your first customer contact', counted: true },
  { name: 'Products & services', description: 'Save catalog items & inventory stock', counted: true },
  { name: 'Invoices', description: 'Draft and issue your first invoice', counted: true },
  { name: 'Supplier bills', description: 'Track vendor bills & payables', counted: true },
  { name: 'Settings', description: 'Review user guide & backup options', counted: false },
];

// Which of the six steps are done, in their order; the last one never is.
export function setupDone(records: readonly WorkspaceRecord[], snapshot: Snapshot): boolean[] {
  const kinds = new Set(records.map((record) => record.kind));
  return [
    kinds.has('business'),
    snapshot.customers.length > 0,
    kinds.has('item'),
    snapshot.invoices.length > 0,
    kinds.has('bill'),
    false,
  ];
}
