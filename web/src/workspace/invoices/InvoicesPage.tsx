// The Invoices page: the searchable, filtered list, or the document of the open invoice.

import { Search } from 'lucide-react';
import { InvoiceDocumentView } from './InvoiceDocumentView';
import { InvoiceTable } from './InvoiceTable';
import { STATUS_FILTERS } from './invoiceRules';
import type { InvoicesPageProps } from './shellTypes';

export function InvoicesPage(props: InvoicesPageProps) {
  const { openInvoice, visibleInvoices, searchText, setSearchText, statusFilter, setStatusFilter } = props;
  if (openInvoice) return <InvoiceDocumentView {...props} invoice={openInvoice} />;
  return (
    <>
      <div className="filters plain">
        <label className="search">
          <Search size={16} />
          <input
            type="search"
            aria-label="Search invoices"
            placeholder="Search invoice number or customer…"
            value={searchText}
            onChange={(event) => setSearchText(event.target.value)}
          />
        </label>
        <select aria-label="Invoice status" value={statusFilter} onChange={(event) => setStatusFilter(event.target.value)}>
          {STATUS_FILTERS.map((status) => (
            <option key={status} value={status}>
              {status}
            </option>
          ))}
        </select>
      </div>
      <section className="panel">
        <InvoiceTable invoices={visibleInvoices} navigate={props.navigate} setOpenInvoiceId={props.setOpenInvoiceId} />
      </section>
    </>
  );
}
