// The invoice list table: the Invoices page, the Overview and the Reports pages show it. Long
// lists draw only the rows in view.

import { ArrowUpRight, Files } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { VirtualTable } from '../../components/VirtualTable';
import { displayStatus, formatMoney, todayIso } from '../../lib/format';
import { isDesktop } from '../../lib/ipc';
import type { InvoiceRow } from '../../lib/types';
import { balanceOf, statusClass } from './invoiceRules';

export type InvoiceTableProps = {
  invoices: readonly InvoiceRow[];
  // Open goes to the Invoices page (clearing its search and filter), then opens the invoice there.
  navigate: (page: string) => void;
  setOpenInvoiceId: (id: string | null) => void;
};

const COLUMNS = 7;

const head: ReactNode = (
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
);

export function InvoiceTable({ invoices, navigate, setOpenInvoiceId }: InvoiceTableProps) {
  // One reading of the date per list, not one per row.
  const today = useMemo(() => todayIso(), [invoices]);

  if (invoices.length === 0) {
    return (
      <div className="table-wrap">
        <table aria-label="Invoices">
          <thead>
            <tr>{head}</tr>
          </thead>
          <tbody>
            <tr>
              <td colSpan={COLUMNS}>
                {/* Bold text rather than a heading: the table may stand under any level of heading. */}
                <div className="empty">
                  <Files size={28} aria-hidden="true" />
                  <strong>No invoices to show.</strong>
                  <p>{isDesktop() ? 'Create an invoice or adjust your filters.' : 'Your invoices will appear here in the desktop app.'}</p>
                </div>
              </td>
            </tr>
          </tbody>
        </table>
      </div>
    );
  }

  function open(id: string) {
    navigate('Invoices');
    setOpenInvoiceId(id);
  }

  return (
    <div className="table-wrap">
      <VirtualTable
        label="Invoices"
        rows={invoices}
        rowKey={(invoice) => invoice.id}
        columns={COLUMNS}
        head={head}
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
              <td>{status === 'Cancelled' ? '—' : formatMoney(balanceOf(invoice))}</td>
              <td>
                <span className={`badge ${statusClass(status)}`}>{status}</span>
              </td>
              <td>
                <button type="button" className="text-button" onClick={() => open(invoice.id)}>
                  Open <ArrowUpRight size={14} />
                </button>
              </td>
            </>
          );
        }}
      />
    </div>
  );
}
