// The party block of the A4 invoice: who sends it, who pays it, and its dates.

import { displayStatus } from '../../lib/format';
import type { InvoiceRow } from '../../lib/types';
import type { CompanyDetails } from './invoiceRules';

export type InvoicePartiesProps = {
  invoice: InvoiceRow;
  company: CompanyDetails;
  customerEmail?: string;
};

export function InvoiceParties({ invoice, company, customerEmail }: InvoicePartiesProps) {
  return (
    <div className="invoice-details">
      <div className="invoice-parties">
        <section className="invoice-party" aria-label="Company details">
          <small>FROM · COMPANY DETAILS</small>
          <h3>{company.name}</h3>
          {company.address && <p className="preserve">{company.address}</p>}
          {company.country && <p>{company.country}</p>}
          {company.phone && <p>Phone: {company.phone}</p>}
          {company.email && <p>Email: {company.email}</p>}
          {company.taxNumber && <p>Tax number: {company.taxNumber}</p>}
        </section>
        <section className="invoice-party" aria-label="Customer details">
          <small>BILL TO · CUSTOMER DETAILS</small>
          <h3>{invoice.customer_name}</h3>
          {invoice.customer_address && <p className="preserve">{invoice.customer_address}</p>}
          {customerEmail && <p>Email: {customerEmail}</p>}
        </section>
      </div>
      <div className="invoice-dates">
        <p>
          Invoice date <strong>{invoice.issued_on}</strong>
        </p>
        <p>
          Due date <strong>{invoice.due_on}</strong>
        </p>
        <p>
          Status <strong>{displayStatus(invoice)}</strong>
        </p>
      </div>
    </div>
  );
}
