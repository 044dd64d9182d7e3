// The Customers page: every customer with what they still owe, a search over name and e-mail,
// and Edit, which opens the customer dialog on a copy of the row.

import { ArrowUpRight, Users } from 'lucide-react';
import { useMemo } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { RecordAvatar } from '../../components/RecordAvatar';
import { SearchField } from '../../components/SearchField';
import { VirtualTable } from '../../components/VirtualTable';
import { formatMoney } from '../../lib/format';
import type { CustomersPageProps } from '../shell/pageProps';
import { customerSearchText, outstandingByCustomer, searchFilter } from './customerList';

export function CustomersPage({ snapshot, issuedInvoices, searchText, setSearchText, openDialog, pageCanWrite }: CustomersPageProps) {
  const customers = snapshot.customers;
  const owed = useMemo(() => outstandingByCustomer(issuedInvoices), [issuedInvoices]);
  const haystacks = useMemo(() => customers.map(customerSearchText), [customers]);
  const rows = useMemo(() => searchFilter(customers, haystacks, searchText), [customers, haystacks, searchText]);

  return (
    <>
      <SearchField label="Search customers" placeholder="Search customers…" value={searchText} onChange={setSearchText} />
      <section className="panel">
        <div className="table-wrap">
          <VirtualTable
            label="Customers"
            rows={rows}
            rowKey={(customer) => customer.id}
            columns={4}
            head={
              <>
                <th>CUSTOMER</th>
                <th>EMAIL</th>
                <th>OUTSTANDING</th>
                <th>
                  <span className="visually-hidden">Actions</span>
                </th>
              </>
            }
            renderRow={(customer) => (
              <>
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
              </>
            )}
          />
        </div>
        {customers.length === 0 && (
          <EmptyState icon={Users} title="Your customer relationships start here." text="Add a customer before creating their first invoice." />
        )}
      </section>
    </>
  );
}
