import { fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AccountContext, previewAccount } from '../../src/account/context';
import { formatMoney } from '../../src/lib/format';
import { defaultPreferences } from '../../src/lib/preferences';
import type { InvoiceRow, Snapshot, WorkspaceRecord } from '../../src/lib/types';
import { InvoicesPage } from '../../src/workspace/invoices/InvoicesPage';
import { PaymentsPage } from '../../src/workspace/invoices/PaymentsPage';
import type { InvoicesPageProps } from '../../src/workspace/shell/pageProps';
import { installBridge } from '../bridge';
import { invoiceRow, line } from './fixtures';

function withAccount(children: ReactNode) {
  return (
    <AccountContext.Provider value={{ account: previewAccount, busy: false, error: '', run: async () => true }}>
      {children}
    </AccountContext.Provider>
  );
}

const business: WorkspaceRecord = {
  id: 'business', kind: 'business', name: 'Lotus Books', address: '', phone: '', tax_number: '', bank_details: 'BOC 77',
};

function pageProps(invoice: InvoiceRow | undefined, overrides: Partial<InvoicesPageProps> = {}): InvoicesPageProps {
  const snapshot: Snapshot = {
    customers: [{ id: 'cust-1', name: 'Ceylon Traders', email: 'ap@ceylon.lk', address: '' }],
    invoices: invoice ? [invoice] : [],
    payments: [],
    expenses: [],
  };
  return {
    visibleInvoices: snapshot.invoices,
    openInvoice: invoice,
    setOpenInvoiceId: vi.fn(),
    statusFilter: 'All',
    setStatusFilter: vi.fn(),
    searchText: '',
    setSearchText: vi.fn(),
    printMode: 'a4',
    setPrintMode: vi.fn(),
    preferences: { ...defaultPreferences, thermalFooter: '' },
    businessRecord: business,
    businessDisplayName: 'Lotus',
    workspaceImage: '',
    snapshot,
    openDialog: vi.fn(),
    pageCanWrite: true,
    navigate: vi.fn(),
    ...overrides,
  };
}

const worked = invoiceRow({
  lines: [line({ description: 'Bookmarks', quantity: '2', price: '1.25', tax_rate: '8' })],
  subtotal: 250, tax: 20, total: 270, paid: 0, status: 'Cancelled',
});

const buttonNames = () => within(document.querySelector('.document-actions') as HTMLElement)
  .getAllByRole('button').map((b) => b.textContent!.trim());

describe('the open invoice', () => {
  it.each([
    ['issued, part paid', { status: 'Issued', total: 10_000, paid: 4_000 }, ['Record payment']],
    ['fully paid', { status: 'Issued', total: 10_000, paid: 10_000 }, []],
    ['draft', { status: 'Draft' }, ['Edit draft', 'Issue invoice', 'Cancel invoice']],
    ['cancelled', { status: 'Cancelled' }, []],
  ])('%s shows the fixed buttons and its status actions', (_, fields, statusButtons) => {
    render(withAccount(<InvoicesPage {...pageProps(invoiceRow(fields))} />));
    expect(buttonNames()).toEqual([
      'Back to invoices', 'Duplicate as draft', 'WhatsApp', 'Email', 'Thermal POS receipt', 'Print Invoice', ...statusButtons,
    ]);
  });

  it('write actions are disabled without write access; sharing, printing and the toggle stay', () => {
    render(withAccount(<InvoicesPage {...pageProps(invoiceRow({ status: 'Draft' }), { pageCanWrite: false })} />));
    const enabled = within(document.querySelector('.document-actions') as HTMLElement)
      .getAllByRole('button').filter((b) => !(b as HTMLButtonElement).disabled).map((b) => b.textContent!.trim());
    expect(enabled).toEqual(['Back to invoices', 'WhatsApp', 'Email', 'Thermal POS receipt', 'Print Invoice']);
  });

  it('opens the dialogs with the right requests', () => {
    const draft = invoiceRow({ status: 'Draft', notes: 'Net 14' });
    const props = pageProps(draft);
    render(withAccount(<InvoicesPage {...props} />));
    fireEvent.click(screen.getByRole('button', { name: /Duplicate as draft/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Edit draft' }));
    fireEvent.click(screen.getByRole('button', { name: 'Issue invoice' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel invoice' }));
    const [duplicate, edit, issue, cancel] = vi.mocked(props.openDialog).mock.calls.map((c) => c[0]);
    expect(duplicate).toMatchObject({ type: 'invoice', value: { id: '', customer_id: 'cust-1', notes: 'Net 14', lines: draft.lines } });
    expect((duplicate as { value: { lines: unknown[] } }).value.lines[0]).not.toBe(draft.lines[0]);
    expect(edit).toEqual({ type: 'invoice', value: draft });
    expect((edit as unknown as { value: InvoiceRow }).value.lines).not.toBe(draft.lines);
    expect(issue).toEqual({ type: 'confirm', kind: 'IssueInvoice', id: 'inv-1', title: 'Issue INV-00001?' });
    expect(cancel).toEqual({ type: 'confirm', kind: 'CancelInvoice', id: 'inv-1', title: 'Cancel INV-00001?' });
  });

  it('A4: the worked line, the parties, and a cancelled balance', () => {
    render(withAccount(<InvoicesPage {...pageProps(worked)} />));
    const paper = document.getElementById('print-invoice')!;
    expect(paper.className).toBe('invoice-paper');
    expect(within(paper).getByRole('heading', { level: 2 }).textContent).toBe('CANCELLED INVOICE');
    const cells = [...paper.querySelectorAll('tbody td')].map((td) => td.textContent);
    expect(cells).toEqual(['Bookmarks', '2', formatMoney(125), '8%', formatMoney(270)]);
    expect(within(screen.getByRole('region', { name: 'Customer details' })).getByText('Email: ap@ceylon.lk')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Company details' })).getByRole('heading').textContent).toBe('Lotus Books');
    expect(paper.querySelector('.invoice-totals')!.lastElementChild!.textContent).toBe('Balance dueCancelled');
    expect((paper.querySelector('img.invoice-app-mark') as HTMLImageElement).getAttribute('src')).toBe('/branding/corvane-quillon-symbol.png');
  });

  it('thermal: sales receipt with a numeric balance, the fallback footer and the bank details', () => {
    render(withAccount(<InvoicesPage {...pageProps(worked, { printMode: 'thermal' })} />));
    const receipt = document.getElementById('print-invoice')!;
    expect(receipt.className).toBe('thermal-receipt');
    expect(receipt.querySelector('img')).toBeNull();
    expect(receipt.querySelector('.thermal-title')!.textContent).toBe('SALES RECEIPT');
    expect([...receipt.querySelectorAll('tbody td')].map((td) => td.textContent)).toEqual(['Bookmarks', '2', formatMoney(270)]);
    expect(receipt.querySelector('.thermal-totals')!.lastElementChild!.textContent).toBe(`Balance:${formatMoney(270)}`);
    expect(receipt.querySelector('.thermal-footer')!.textContent).toBe('*** THANK YOU FOR YOUR BUSINESS ***BOC 77');
    expect(screen.getByRole('button', { name: /Print Receipt/ })).toBeTruthy();
  });
});

describe('the list and the payment history', () => {
  it('the empty list explains itself inside the desktop program and in the preview', () => {
    const { unmount } = render(withAccount(<InvoicesPage {...pageProps(undefined)} />));
    expect(screen.getByText('Your invoices will appear here in the desktop app.')).toBeTruthy();
    unmount();
    installBridge({});
    render(withAccount(<InvoicesPage {...pageProps(undefined)} />));
    expect(screen.getByText('Create an invoice or adjust your filters.')).toBeTruthy();
    expect(screen.getByText('No invoices to show.').closest('td')!.getAttribute('colspan')).toBe('7');
  });

  it('a row shows its badge class, a cancelled dash, and opens through the Invoices page', () => {
    const rows = [invoiceRow({ id: 'x', status: 'Issued', paid: 4_000 }), invoiceRow({ id: 'y', number: 'INV-00002', status: 'Cancelled' })];
    const props = pageProps(undefined, { visibleInvoices: rows });
    render(withAccount(<InvoicesPage {...props} />));
    expect(document.querySelector('tbody tr .badge')!.className).toBe('badge partially-paid');
    expect(document.querySelectorAll('tbody tr')[1].children[4].textContent).toBe('—');
    fireEvent.click(screen.getAllByRole('button', { name: /Open/ })[1]);
    expect(vi.mocked(props.navigate).mock.calls).toEqual([['Invoices']]);
    expect(vi.mocked(props.setOpenInvoiceId).mock.calls).toEqual([['y']]);
  });

  it('payments open their invoice; a missing invoice leaves an empty button', () => {
    const navigate = vi.fn();
    const setOpenInvoiceId = vi.fn();
    const snapshot: Snapshot = {
      customers: [],
      invoices: [invoiceRow({ id: 'i1', number: 'INV-00005' })],
      payments: [
        { id: 'p2', request_id: 'r2', invoice_id: 'gone', amount: 100, paid_on: '2026-12-02', method: 'Card', reference: '' },
        { id: 'p1', request_id: 'r1', invoice_id: 'i1', amount: 4_000, paid_on: '2026-12-01', method: 'Cash', reference: 'SLIP-1' },
      ],
      expenses: [],
    };
    render(<PaymentsPage snapshot={snapshot} navigate={navigate} setOpenInvoiceId={setOpenInvoiceId} />);
    const rows = [...document.querySelectorAll('tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent));
    expect(rows).toEqual([
      ['2026-12-02', '', 'Card', '—', formatMoney(100)],
      ['2026-12-01', 'INV-00005', 'Cash', 'SLIP-1', formatMoney(4_000)],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'INV-00005' }));
    expect(navigate).toHaveBeenCalledWith('Invoices');
    expect(setOpenInvoiceId).toHaveBeenCalledWith('i1');
    expect(screen.queryByText('No payments recorded yet.')).toBeNull();
  });
});
