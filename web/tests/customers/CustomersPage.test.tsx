import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import type { Customer, InvoiceRow, Snapshot } from '../../src/lib/types';
import { CustomersPage } from '../../src/workspace/customers/CustomersPage';
import { customerSearchText, outstandingByCustomer, searchFilter } from '../../src/workspace/customers/customerList';

const customer = (id: string, name: string, email = '', address = ''): Customer => ({ id, name, email, address, image: '' });
const invoice = (customer_id: string, status: string, total: number, paid: number): InvoiceRow => ({
  id: `${customer_id}-${status}-${total}-${paid}`,
  number: 'INV-00001',
  customer_id,
  customer_name: '',
  customer_address: '',
  issued_on: '2026-01-01',
  due_on: '2026-01-15',
  status,
  notes: '',
  lines: [],
  subtotal: total,
  tax: 0,
  total,
  paid,
});

describe('outstanding amounts', () => {
  it('sums total less paid over issued invoices only, per customer', () => {
    const owed = outstandingByCustomer([
      invoice('a', 'Issued', 10000, 2500),
      invoice('a', 'Issued', 500, 0),
      invoice('a', 'Draft', 99900, 0),
      invoice('a', 'Cancelled', 7700, 0),
      invoice('b', 'Issued', 3000, 3000),
      invoice('c', 'Draft', 1000, 0),
    ]);
    expect(Object.fromEntries(owed)).toEqual({ a: 8000, b: 0 });
  });
});

describe('customer search', () => {
  const customers = [customer('1', 'Ann Lee', 'ann@lee.lk', '12 Galle Road'), customer('2', 'Bo Tan', ''), customer('3', 'Annex Ltd', 'x@annex.lk')];
  const haystacks = customers.map(customerSearchText);
  it.each<[string, string[]]>([
    ['', ['1', '2', '3']],
    ['ANN', ['1', '3']],
    ['lee.lk', ['1']],
    ['galle', []],
    ['Bo Tan ', ['2']],
    ['Ann Lee ', ['1']],
    [' tan', ['2']],
    [' lee', ['1']],
    [' ann', ['1']], // the space before the e-mail
    [' nex', []],
    ['n l', ['1']],
  ])('%j finds %j', (search, ids) => {
    expect(searchFilter(customers, haystacks, search).map((c) => c.id)).toEqual(ids);
  });
});

function Page({ snapshot, pageCanWrite = true, openDialog = vi.fn() }: { snapshot: Snapshot; pageCanWrite?: boolean; openDialog?: (r: unknown) => void }) {
  const [searchText, setSearchText] = useState('');
  const issued = snapshot.invoices.filter((row) => row.status === 'Issued');
  return (
    <CustomersPage
      snapshot={snapshot}
      issuedInvoices={issued}
      searchText={searchText}
      setSearchText={setSearchText}
      openDialog={openDialog}
      pageCanWrite={pageCanWrite}
    />
  );
}

const base: Snapshot = { customers: [], invoices: [], payments: [], expenses: [] };

describe('Customers page', () => {
  it('lists customers with e-mail or a dash, outstanding amounts, and Edit on a copy', () => {
    const ann = customer('1', 'Ann Lee', 'ann@lee.lk', '12 Galle Road');
    const openDialog = vi.fn();
    render(
      <Page
        openDialog={openDialog}
        snapshot={{ ...base, customers: [ann, customer('2', 'Bo Tan')], invoices: [invoice('1', 'Issued', 12345, 345), invoice('2', 'Draft', 500, 0)] }}
      />,
    );
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((row) => within(row).getAllByRole('cell').map((cell) => cell.textContent))).toEqual([
      ['ALAnn Lee12 Galle Road', 'ann@lee.lk', formatMoney(12000), 'Edit '],
      ['BTBo Tan', '—', formatMoney(0), 'Edit '],
    ]);
    fireEvent.click(within(rows[0]).getByRole('button', { name: 'Edit' }));
    expect(openDialog).toHaveBeenCalledWith({ type: 'customer', value: ann });
    expect(openDialog.mock.calls[0][0].value).not.toBe(ann);
  });

  it('filters as the search is typed and shows the empty state only without customers', () => {
    const { unmount } = render(<Page snapshot={{ ...base, customers: [customer('1', 'Ann Lee', 'ann@lee.lk')] }} />);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search customers' }), { target: { value: 'zzz' } });
    expect(screen.getAllByRole('row')).toHaveLength(1);
    expect(screen.queryByText('Your customer relationships start here.')).toBeNull();
    unmount();
    render(<Page snapshot={base} pageCanWrite={false} />);
    expect(screen.getByText('Your customer relationships start here.')).toBeTruthy();
    expect(screen.getByText('Add a customer before creating their first invoice.')).toBeTruthy();
  });

  it('Edit is disabled unless the page may write', () => {
    render(<Page snapshot={{ ...base, customers: [customer('1', 'Ann')] }} pageCanWrite={false} />);
    expect((screen.getByRole('button', { name: 'Edit' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
