// Seeds a large workspace database with quillon-store: 5,000 customers, 100,000 invoices of three
// lines (most issued, some left as drafts), 100,000 payments spread over the issued invoices and
// 50,000 expenses, dated over the two years before today. The same numbers each time (a fixed
// pseudo-random sequence); only the dates follow today.

import { spawn } from 'node:child_process';
import { copyFile, mkdtemp, rm } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Readable } from 'node:stream';
import { fileURLToPath } from 'node:url';

export const STORE = process.env.QUILLON_STORE || fileURLToPath(new URL('../../build/desktop/tools/store/quillon-store', import.meta.url));

export const SIZES = { customers: 5_000, invoices: 100_000, payments: 100_000, expenses: 50_000 };

const CATEGORIES = ['Rent', 'Utilities', 'Travel', 'Supplies', 'Software', 'Marketing', 'Equipment', 'Other'];
const METHODS = ['Cash', 'Bank transfer', 'Card', 'Other'];
const ITEMS = ['Consulting hour', 'Printer paper', 'Delivery', 'Tea (kg)', 'Repair service', 'Cable 5 m', 'Design draft'];

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function isoDaysAgo(days) {
  const now = new Date();
  const date = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;
}

const money = (cents) => `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;

// Sends one command per line to quillon-store and answers the answers in order; any refusal stops.
async function store(database, commands) {
  const child = spawn(STORE, [database], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = [];
  const reading = (async () => {
    for await (const line of createInterface({ input: child.stdout })) {
      const answer = JSON.parse(line);
      if ('err' in answer) throw new Error(`quillon-store refused a seed command: ${answer.err}`);
      answers.push(answer.ok);
    }
  })();
  Readable.from((function* lines() {
    for (const command of commands()) yield `${JSON.stringify(command)}\n`;
  })()).pipe(child.stdin);
  await reading;
  const code = await new Promise((resolve) => (child.exitCode !== null ? resolve(child.exitCode) : child.once('exit', resolve)));
  if (code !== 0) throw new Error(`quillon-store ended with ${code}`);
  return answers;
}

const mutate = (mutation) => ({ cmd: 'mutate', args: { mutation } });

// Writes the seeded database to `target`. The work is done on a memory-backed folder when there is
// one: the store commits every change on its own, and a disk makes that slow.
export async function seedDatabase(target) {
  const scratchRoot = existsSync('/dev/shm') ? '/dev/shm' : tmpdir();
  const scratch = await mkdtemp(join(scratchRoot, 'quillon-seed-'));
  const database = join(scratch, 'quillon.sqlite3');
  try {
    const next = random(20261213);
    const customers = await store(database, function* () {
      for (let i = 1; i <= SIZES.customers; i += 1) {
        const name = `Customer ${String(i).padStart(5, '0')}`;
        yield mutate({ kind: 'SaveCustomer', customer: { id: '', name, email: `customer${i}@example.lk`, address: `${i} Galle Road\nColombo` } });
      }
    });
    const ages = [];
    const invoices = await store(database, function* () {
      for (let i = 0; i < SIZES.invoices; i += 1) {
        const age = Math.floor(next() * 730);
        ages.push(age);
        const lines = [0, 1, 2].map((n) => ({
          description: ITEMS[(i + n) % ITEMS.length],
          quantity: String(1 + Math.floor(next() * 5)),
          price: money(1_000 + Math.floor(next() * 500_000)),
          tax_rate: n === 0 ? '15' : '0',
        }));
        yield mutate({
          kind: 'SaveInvoice',
          invoice: { id: '', customer_id: customers[i % customers.length], issued_on: isoDaysAgo(age), due_on: isoDaysAgo(Math.max(0, age - 14)), notes: '', lines },
        });
      }
    });
    // One in twenty stays a draft.
    const issued = invoices.filter((_, i) => i % 20 !== 0);
    await store(database, function* () {
      for (const id of issued) yield mutate({ kind: 'IssueInvoice', id });
    });
    const [snapshot] = await store(database, function* () {
      yield { cmd: 'get_snapshot', args: {} };
    });
    const rows = new Map(snapshot.invoices.map((row) => [row.id, row]));
    // A first payment of a third on every issued invoice, a second of a tenth on as many as it
    // takes to reach the count; each dated on its invoice's day, so never before issuing.
    await store(database, function* () {
      for (let n = 0; n < SIZES.payments; n += 1) {
        const row = rows.get(issued[n % issued.length]);
        const share = n < issued.length ? 3 : 10;
        yield mutate({
          kind: 'AddPayment',
          request_id: `seed-payment-${n}`,
          invoice_id: row.id,
          amount: money(Math.max(1, Math.floor(row.total / share))),
          paid_on: row.issued_on,
          method: METHODS[n % METHODS.length],
          reference: '',
        });
      }
    });
    await store(database, function* () {
      for (let n = 0; n < SIZES.expenses; n += 1) {
        yield mutate({
          kind: 'AddExpense',
          request_id: `seed-expense-${n}`,
          description: `${CATEGORIES[n % CATEGORIES.length]} payment ${n}`,
          category: CATEGORIES[n % CATEGORIES.length],
          amount: money(500 + Math.floor(next() * 2_000_000)),
          paid_on: isoDaysAgo(Math.floor(next() * 730)),
          method: METHODS[n % METHODS.length],
        });
      }
    });
    await copyFile(database, target);
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}
