import { afterEach, describe, expect, it, vi } from 'vitest';
import { amountText, exportReportCsv, reportRows, type ReportPeriod } from '../../src/workspace/overview/reportCsv';
import { expense, invoice, payment } from './fixtures';

const empty: ReportPeriod = {
  reportFrom: '2026-11-01',
  reportTo: '2026-11-21',
  periodInvoices: [],
  periodPayments: [],
  periodExpenses: [],
  invoices: [],
};

describe('report rows', () => {
  it.each([
    [12345, '123.45'],
    [5, '0.05'],
    [100, '1.00'],
    [0, '0.00'],
    [100_000_000_000_000, '1000000000000.00'],
  ])('%i minor units are written %s', (minor, text) => {
    expect(amountText(minor)).toBe(text);
  });

  it('lists invoices, then payments, then expenses, each in the order given', () => {
    const older = invoice({ id: '7', number: 'INV-00007', issued_on: '2026-10-02' });
    const rows = reportRows({
      ...empty,
      periodInvoices: [
        invoice({ id: '9', number: 'INV-00009', issued_on: '2026-11-20', customer_name: 'Ann Lee', subtotal: 12345 }),
        invoice({ id: '8', number: 'INV-00008', issued_on: '2026-11-02', customer_name: '=Bo', subtotal: 100 }),
      ],
      periodPayments: [
        payment({ id: 'p1', invoice_id: '7', paid_on: '2026-11-21', amount: 5000, method: 'Bank transfer' }),
        payment({ id: 'p2', invoice_id: 'gone', paid_on: '2026-11-01', amount: 1, method: 'Cash' }),
      ],
      periodExpenses: [expense({ id: 'e1', paid_on: '2026-11-03', category: 'Rent', description: 'Shop rent', amount: 250000 })],
      invoices: [older],
    });
    expect(rows).toEqual([
      ['Invoice subtotal', '2026-11-20', 'INV-00009', 'Ann Lee', '123.45'],
      ['Invoice subtotal', '2026-11-02', 'INV-00008', '=Bo', '1.00'],
      ['Payment', '2026-11-21', 'INV-00007', 'Bank transfer', '50.00'],
      ['Payment', '2026-11-01', '', 'Cash', '0.01'],
      ['Expense', '2026-11-03', 'Rent', 'Shop rent', '2500.00'],
    ]);
  });
});

describe('exportReportCsv', () => {
  afterEach(() => vi.restoreAllMocks());

  async function exported(period: ReportPeriod) {
    let blob: Blob | undefined;
    vi.spyOn(URL, 'createObjectURL').mockImplementation((value) => {
      blob = value as Blob;
      return 'blob:report';
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    let name = '';
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      name = this.download;
    });
    exportReportCsv(period);
    const bytes = new Uint8Array(await blob!.arrayBuffer());
    return { name, bytes, text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes) };
  }

  it('an empty period downloads the header alone under the range name, with the byte-order mark', async () => {
    const file = await exported(empty);
    expect(file.name).toBe('corvane-report-2026-11-01-2026-11-21.csv');
    expect(Array.from(file.bytes.slice(0, 3))).toEqual([0xef, 0xbb, 0xbf]);
    expect(file.text).toBe('\uFEFF"Type","Date","Reference","Description","Amount LKR"');
  });

  it('quotes every cell, defuses formula text and ends lines with CR LF', async () => {
    const file = await exported({
      ...empty,
      periodInvoices: [invoice({ id: '1', number: 'INV-00001', issued_on: '2026-11-05', customer_name: '=HYPERLINK("x")', subtotal: 990 })],
    });
    expect(file.text.split('\r\n')).toEqual([
      '\uFEFF"Type","Date","Reference","Description","Amount LKR"',
      `"Invoice subtotal","2026-11-05","INV-00001","'=HYPERLINK(""x"")","9.90"`,
    ]);
  });
});
