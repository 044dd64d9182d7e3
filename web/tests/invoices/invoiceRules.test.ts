import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import type { AccountView, WorkspaceRecord } from '../../src/lib/types';
import {
  PRODUCT_SYMBOL,
  companyDetails,
  documentLogo,
  lineAmountText,
  statusActions,
  statusClass,
  unitPriceText,
} from '../../src/workspace/invoices/invoiceRules';
import { computeTotals } from '../../src/lib/amounts';
import { visibleInvoices } from '../../src/workspace/shell/derived';
import { invoiceRow, line } from './fixtures';

const TODAY = '2026-12-13';

describe('status actions of an open invoice', () => {
  it.each([
    ['issued, 4,000 of 10,000 paid', { status: 'Issued', total: 10_000, paid: 4_000 }, { editDraft: false, issue: false, recordPayment: true, cancel: false }],
    ['issued, nothing paid', { status: 'Issued', total: 10_000, paid: 0 }, { editDraft: false, issue: false, recordPayment: true, cancel: true }],
    ['fully paid', { status: 'Issued', total: 10_000, paid: 10_000 }, { editDraft: false, issue: false, recordPayment: false, cancel: false }],
    ['draft', { status: 'Draft', total: 10_000, paid: 0 }, { editDraft: true, issue: true, recordPayment: false, cancel: true }],
    ['cancelled', { status: 'Cancelled', total: 10_000, paid: 0 }, { editDraft: false, issue: false, recordPayment: false, cancel: false }],
  ])('%s', (_, invoice, expected) => {
    expect(statusActions(invoice)).toEqual(expected);
  });
});

describe('line amounts', () => {
  it('2 × 1.25 at 8 % shows 2.70 with a unit price of 1.25', () => {
    const l = line({ quantity: '2', price: '1.25', tax_rate: '8' });
    expect(lineAmountText(l)).toBe(formatMoney(270));
    expect(unitPriceText(l)).toBe(formatMoney(125));
  });

  it('line amounts add up to the invoice total, each with its own rounded tax', () => {
    const lines = [
      line({ quantity: '3', price: '0.10', tax_rate: '15' }),
      line({ quantity: '1', price: '0.10', tax_rate: '15' }),
      line({ quantity: '1.5', price: '10.00', tax_rate: '8' }),
    ];
    const each = lines.map((l) => computeTotals([l]).total);
    expect(each).toEqual([35, 12, 1620]);
    expect(each.reduce((a, b) => a + b)).toBe(computeTotals(lines).total);
  });

  it('a price that does not read shows a dash, not a wrong figure', () => {
    expect(unitPriceText(line({ price: '1e3' }))).toBe('—');
    expect(lineAmountText(line({ quantity: '' }))).toBe('—');
  });

  it.each([
    ['Partially Paid', 'partially-paid'],
    ['Overdue', 'overdue'],
    ['Paid', 'paid'],
  ])('badge class of %s is %s', (status, cls) => expect(statusClass(status)).toBe(cls));
});

const business = (fields: Record<string, unknown>): WorkspaceRecord => ({ id: 'business', kind: 'business', name: '', ...fields });
const account = (fields: Partial<AccountView>) =>
  ({ businessName: '', address: '', phone: '', country: '', user: null, ...fields }) as AccountView;

describe('company details take the first non-empty source', () => {
  it('business record first', () => {
    const details = companyDetails(
      business({ name: 'Lotus Books', address: '1 Main St', phone: '011', email: 'shop@lotus.lk', tax_number: 'VAT-9' }),
      account({ businessName: 'Acct Name', address: 'Acct addr', phone: '077', country: 'Sri Lanka', user: { id: 'u', name: 'U', email: 'u@x.lk' } }),
      'Display',
    );
    expect(details).toEqual({ name: 'Lotus Books', address: '1 Main St', phone: '011', email: 'shop@lotus.lk', country: 'Sri Lanka', taxNumber: 'VAT-9' });
  });

  it('then the account view, then the display name', () => {
    expect(
      companyDetails(
        business({ name: '', address: '' }),
        account({ businessName: 'Acct Name', address: 'Acct addr', phone: '077', user: { id: 'u', name: 'U', email: 'u@x.lk' } }),
        'Display',
      ),
    ).toEqual({ name: 'Acct Name', address: 'Acct addr', phone: '077', email: 'u@x.lk', country: '', taxNumber: '' });
    expect(companyDetails(undefined, account({}), 'Display')).toEqual({
      name: 'Display', address: '', phone: '', email: '', country: '', taxNumber: '',
    });
  });
});

describe('document logo', () => {
  const pref = 'data:image/png;base64,PREF';
  const record = 'data:image/png;base64,REC';
  const photo = 'data:image/png;base64,PHOTO';
  it.each([
    [pref, record, photo, 'a4', pref],
    ['', record, photo, 'a4', record],
    ['', '', photo, 'thermal', photo],
    ['', '', '', 'a4', PRODUCT_SYMBOL],
    ['', '', '', 'thermal', ''],
  ] as const)('preference %j, record %j, photo %j, %s → %j', (p, r, w, layout, expected) => {
    expect(documentLogo(p, business({ image: r }), w, layout)).toBe(expected);
  });
});

describe('search and status filter', () => {
  const invoices = [
    invoiceRow({ id: 'a', number: 'INV-00012', customer_name: 'Ceylon Traders', status: 'Issued', due_on: '2026-12-20' }),
    invoiceRow({ id: 'b', number: 'INV-00011', customer_name: 'Harbour Café', status: 'Issued', paid: 4_000, due_on: '2026-12-20' }),
    invoiceRow({ id: 'c', number: 'INV-00010', customer_name: 'Ceylon Traders', status: 'Issued', paid: 4_000, due_on: '2026-12-12' }),
    invoiceRow({ id: 'd', number: 'INV-00009', customer_name: 'Mint Studio', status: 'Issued', due_on: '2026-12-12' }),
    invoiceRow({ id: 'e', number: 'INV-00008', customer_name: 'Mint Studio', status: 'Issued', due_on: TODAY }),
    invoiceRow({ id: 'f', number: 'INV-01000', customer_name: 'Lotus', status: 'Draft', due_on: '2026-01-01' }),
    invoiceRow({ id: 'g', number: 'INV-00007', customer_name: 'Lotus', status: 'Issued', paid: 10_000, due_on: '2026-01-01' }),
  ];
  const ids = (status: string, search: string) => visibleInvoices(invoices, status, search, TODAY).map((i) => i.id);

  it.each([
    ['All', '', ['a', 'b', 'c', 'd', 'e', 'f', 'g']],
    ['All', 'inv-000', ['a', 'b', 'c', 'd', 'e', 'g']],
    ['All', 'CEYLON', ['a', 'c']],
    ['All', 'café', ['b']],
    ['All', ' ceylon', []],
    ['Overdue', '', ['c', 'd']],
    ['Partially Paid', '', ['b']],
    ['Issued', '', ['a', 'e']],
    ['Paid', '', ['g']],
    ['Draft', '', ['f']],
    ['Overdue', 'ceylon', ['c']],
  ])('%s with %j', (status, search, expected) => {
    expect(ids(status, search)).toEqual(expected);
  });
});
