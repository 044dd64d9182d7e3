// The invoice list table: the Invoices page, the Overview and the Reports pages show it.

import { ArrowUpRight, Files } from 'lucide-react';
import { useMemo } from 'react';
import { displayStatus, formatMoney, todayIso } from '../../lib/format';
import { isDesktop } from '../../lib/ipc';
import type { InvoiceRow } from '../../lib/types';
import { balanceOf, statusClass } from './invoiceRules';

export type InvoiceTableProps = {
  invoices: readonly InvoiceRow[];
  // Moves to the Invoices page (clearing its search and filter), then opens the invoice there.
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
};

export function InvoiceTable({ invoices, navigate, setOpenInvoiceId }: InvoiceTableProps) {
  const today = useMemo(() => todayIso(), [invoices]);
  function open(id: string) {
    navigate('Invoices');
    setOpenInvoiceId(id);
  }
  return (
    <div className="table-wrap">
      <table>
        <thead>
          <tr>
            <th>INVOICE</th>
            <th>CUSTOMER</th>
            <th>DUE DATE</th>
            <th>TOTAL</th>
            <th>BALANCE</th>
            <th>STATUS</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {invoices.length === 0 ? (
            <tr>
              <td colSpan={7}>
                <div className="empty">
                  <Files size={28} />
                  <strong>No invoices to show.</strong>
                  <p>
                    {isDesktop()
                      ? 'Create an invoice or adjust your filters.'
                      : 'Your invoices will appear here in the desktop app.'}
                  </p>
                </div>
              </td>
            </tr>
          ) : (
            invoices.map((invoice) => <InvoiceTableRow key={invoice.id} invoice={invoice} today={today} open={open} />)
          )}
        </tbody>
      </table>
    </div>
  );
}

function InvoiceTableRow({ invoice, today, open }: { invoice: InvoiceRow; today: string; open: (id: string) => void }) {
  const status = displayStatus(invoice, today);
  return (
    <tr>
      <td>
        <strong>{invoice.number}</strong>
        <small>{invoice.issued_on}</small>
      </td>
      <td>{invoice.customer_name}</td>
      <td>{invoice.due_on}</td>
      <td>{formatMoney(invoice.total)}</td>
      <td>{status === 'Cancelled' ? '—' : formatMoney(balanceOf(invoice))}</td>
      <td>
        <span className={`badge ${statusClass(status)}`}>{status}</span>
      </td>
      <td>
        <button type="button" className="text-button" onClick={() => open(invoice.id)}>
          Open <ArrowUpRight size={14} />
        </button>
      </td>
    </tr>
  );
}
