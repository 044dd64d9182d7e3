// The Customers page: every customer with what they still owe, a search over name and e-mail,
// and Edit, which opens the customer dialog on a copy of the row.

import { ArrowUpRight, Search, Users } from 'lucide-react';
import { useMemo } from 'react';
import { RecordAvatar } from '../../components/RecordAvatar';
import { formatMoney } from '../../lib/format';
import type { InvoiceRow, Snapshot } from '../../lib/types';
import type { DialogRequest } from '../dialogs/types';
import { customerSearchText, outstandingByCustomer, searchFilter } from './customerList';

export type CustomersPageProps = {
  snapshot: Snapshot;
  issuedInvoices: InvoiceRow[];
  searchText: string;
  setSearchText: (text: string) => void;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
};

export function CustomersPage({ snapshot, issuedInvoices, searchText, setSearchText, openDialog, pageCanWrite }: CustomersPageProps) {
  const customers = snapshot.customers;
  const owed = useMemo(() => outstandingByCustomer(issuedInvoices), [issuedInvoices]);
  const haystacks = useMemo(() => customers.map(customerSearchText), [customers]);
  const rows = useMemo(() => searchFilter(customers, haystacks, searchText), [customers, haystacks, searchText]);

  return (
    <>
      <label className="search">
        <Search size={17} aria-hidden="true" />
        <input
          type="search"
          aria-label="Search customers"
          placeholder="Search customers…"
          value={searchText}
          onChange={(event) => setSearchText(event.target.value)}
        />
      </label>
      <section className="panel">
        <div className="table-wrap">
          <table>
            <thead>
              <tr>
                <th>CUSTOMER</th>
                <th>EMAIL</th>
                <th>OUTSTANDING</th>
                <th>
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((customer) => (
                <tr key={customer.id}>
                  <td>
                    <div className="record-identity">
                      <RecordAvatar image={customer.image ?? ''} name={customer.name} />
                      <div>
                        <strong>{customer.name}</strong>
                        <small>{customer.address}</small>
                      </div>
                    </div>
                  </td>
                  <td>{customer.email || '—'}</td>
                  <td>{formatMoney(owed.get(customer.id) ?? 0)}</td>
                  <td>
                    <button
                      type="button"
                      className="text-button"
                      disabled={!pageCanWrite}
                      onClick={() => openDialog({ type: 'customer', value: { ...customer } })}
                    >
                      Edit <ArrowUpRight size={14} />
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {customers.length === 0 && (
          <div className="empty">
            <Users size={28} aria-hidden="true" />
            <h3>Your customer relationships start here.</h3>
            <p>Add a customer before creating their first invoice.</p>
          </div>
        )}
      </section>
    </>
  );
}
