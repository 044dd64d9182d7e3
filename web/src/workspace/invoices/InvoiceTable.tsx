// The invoice list: number and date, customer, due date, total, balance, status and an Open action
// that shows the invoice's document on the Invoices page. Long lists draw only the rows in view.

import { ArrowUpRight, Files } from 'lucide-react';
import { EmptyState } from '../../components/EmptyState';
import { VirtualTable } from '../../components/VirtualTable';
import { displayStatus, formatMoney, todayIso } from '../../lib/format';
import { isDesktop } from '../../lib/ipc';
import type { InvoiceRow } from '../../lib/types';

type Props = {
  invoices: readonly InvoiceRow[];
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
};

export function InvoiceTable({ invoices, navigate, setOpenInvoiceId }: Props) {
  const today = todayIso();
  return (
    <div className="table-wrap">
      <VirtualTable
        label="Invoices"
        rows={invoices}
        rowKey={(invoice) => invoice.id}
        columns={7}
        head={
          <>
            <th>INVOICE</th>
            <th>CUSTOMER</th>
            <th>DUE DATE</th>
            <th>TOTAL</th>
            <th>BALANCE</th>
            <th>STATUS</th>
            <th>
              <span className="visually-hidden">Actions</span>
            </th>
          </>
        }
        renderRow={(invoice) => {
          const status = displayStatus(invoice, today);
          return (
            <>
              <td>
                <strong>{invoice.number}</strong>
                <small>{invoice.issued_on}</small>
              </td>
              <td>{invoice.customer_name}</td>
              <td>{invoice.due_on}</td>
              <td>{formatMoney(invoice.total)}</td>
              <td>{invoice.status === 'Cancelled' ? '—' : formatMoney(invoice.total - invoice.paid)}</td>
              <td>
                <span className={`badge ${status.toLowerCase().replace(/ /g, '-')}`}>{status}</span>
              </td>
              <td>
                <button
                  type="button"
                  className="text-button"
                  onClick={() => {
                    navigate('Invoices');
                    setOpenInvoiceId(invoice.id);
                  }}
                >
                  Open <ArrowUpRight size={13} />
                </button>
              </td>
            </>
          );
        }}
      />
      {invoices.length === 0 && (
        <EmptyState
          icon={Files}
          title="No invoices to show."
          text={isDesktop() ? 'Create an invoice or adjust your filters.' : 'Your invoices will appear here in the desktop app.'}
        />
      )}
    </div>
  );
}
