// The Invoices page: the searchable, filtered list, or the document of the open invoice.

import { SearchField } from '../../components/SearchField';
import type { InvoicesPageProps } from '../shell/pageProps';
import { InvoiceDocumentView } from './InvoiceDocumentView';
import { InvoiceTable } from './InvoiceTable';
import { STATUS_FILTERS } from './invoiceRules';

export function InvoicesPage(props: InvoicesPageProps) {
  const { openInvoice, visibleInvoices, searchText, setSearchText, statusFilter, setStatusFilter } = props;
  if (openInvoice) return <InvoiceDocumentView {...props} invoice={openInvoice} />;
  return (
    <>
      <div className="filters plain">
        <SearchField
          label="Search invoices"
          placeholder="Search invoice number or customer…"
          value={searchText}
          onChange={setSearchText}
        />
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
