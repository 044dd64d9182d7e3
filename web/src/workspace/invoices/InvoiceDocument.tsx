// The printable invoice: the A4 paper or the thermal point-of-sale receipt. The print rules print
// the element with the id print-invoice alone.

import { formatMoney } from '../../lib/format';
import type { InvoiceRow } from '../../lib/types';
import { InvoiceParties } from './InvoiceParties';
import { balanceOf, lineAmountText, unitPriceText, type CompanyDetails } from './invoiceRules';
import { PrintedLineTables } from './PrintedLineTables';

export type InvoiceDocumentProps = {
  invoice: InvoiceRow;
  printMode: string;
  logo: string;
  businessDisplayName: string;
  company: CompanyDetails;
  customerEmail?: string;
  // The business record's own lines for the receipt (empty when missing).
  address: string;
  phone: string;
  taxNumber: string;
  bankDetails: string;
  thermalHeader: string;
  thermalFooter: string;
};

export function InvoiceDocument(props: InvoiceDocumentProps) {
  return props.printMode === 'thermal' ? <ThermalReceipt {...props} /> : <InvoicePaper {...props} />;
}

// An empty line keeps its place on the receipt.
const EMPTY_LINE = '\u00a0';

function ThermalReceipt({
  invoice,
  logo,
  businessDisplayName,
  address,
  phone,
  taxNumber,
  bankDetails,
  thermalHeader,
  thermalFooter,
}: InvoiceDocumentProps) {
  return (
    <article id="print-invoice" className="thermal-receipt">
      <div className="thermal-header">
        {logo && <img className="thermal-logo" src={logo} alt={businessDisplayName} />}
        <h2>{businessDisplayName}</h2>
        <p>{address || EMPTY_LINE}</p>
        <p>{phone ? `Tel: ${phone}` : EMPTY_LINE}</p>
        {taxNumber && <p>Tax #: {taxNumber}</p>}
        {thermalHeader && <p className="thermal-note">{thermalHeader}</p>}
        <h3 className="thermal-title">{invoice.status === 'Draft' ? 'DRAFT RECEIPT' : 'SALES RECEIPT'}</h3>
        <p>
          <strong>{invoice.number}</strong>
        </p>
      </div>
      <div className="thermal-meta">
        <span>Date: {invoice.issued_on}</span>
        <span>Due: {invoice.due_on}</span>
      </div>
      <div className="thermal-meta thermal-customer">
        <span>
          Customer: <strong>{invoice.customer_name}</strong>
        </span>
      </div>
      <PrintedLineTables
        lines={invoice.lines}
        layout="thermal"
        className="thermal-table"
        head={
          <tr>
            <th>ITEM</th>
            <th className="center">QTY</th>
            <th className="amount">AMOUNT</th>
          </tr>
        }
        row={(line, index) => (
          <tr key={index}>
            <td>{line.description}</td>
            <td className="center">{line.quantity}</td>
            <td className="amount">{lineAmountText(line)}</td>
          </tr>
        )}
      />
      <div className="thermal-totals">
        <div className="row">
          <span>Subtotal:</span>
          <span>{formatMoney(invoice.subtotal)}</span>
        </div>
        <div className="row">
          <span>Tax:</span>
          <span>{formatMoney(invoice.tax)}</span>
        </div>
        <div className="row total-row">
          <span>TOTAL DUE:</span>
          <span>{formatMoney(invoice.total)}</span>
        </div>
        <div className="row">
          <span>Paid to date:</span>
          <span>{formatMoney(invoice.paid)}</span>
        </div>
        <div className="row">
          <strong>Balance:</strong>
          <strong>{formatMoney(balanceOf(invoice))}</strong>
        </div>
      </div>
      <div className="thermal-footer">
        <p>{thermalFooter || '*** THANK YOU FOR YOUR BUSINESS ***'}</p>
        {bankDetails && <p className="thermal-bank">{bankDetails}</p>}
      </div>
    </article>
  );
}

function paperTitle(status: string): string {
  if (status === 'Draft') return 'DRAFT INVOICE';
  if (status === 'Cancelled') return 'CANCELLED INVOICE';
  return 'INVOICE';
}

function InvoicePaper({ invoice, logo, businessDisplayName, company, customerEmail }: InvoiceDocumentProps) {
  const cancelled = invoice.status === 'Cancelled';
  return (
    <article id="print-invoice" className="invoice-paper">
      <div className="invoice-top">
        <div>
          <span className="invoice-brand">
            <img className="invoice-app-mark custom-logo" src={logo} alt={businessDisplayName} />
          </span>
        </div>
        <div>
          <h2>{paperTitle(invoice.status)}</h2>
          <strong>{invoice.number}</strong>
        </div>
      </div>
      <InvoiceParties invoice={invoice} company={company} customerEmail={customerEmail} />
      <PrintedLineTables
        lines={invoice.lines}
        layout="a4"
        head={
          <tr>
            <th>DESCRIPTION</th>
            <th>QTY</th>
            <th>UNIT PRICE</th>
            <th>TAX</th>
            <th>TOTAL</th>
          </tr>
        }
        row={(line, index) => (
          <tr key={index}>
            <td>{line.description}</td>
            <td>{line.quantity}</td>
            <td>{unitPriceText(line)}</td>
            <td>{line.tax_rate}%</td>
            <td>{lineAmountText(line)}</td>
          </tr>
        )}
      />
      <div className="invoice-totals">
        <p>
          <span>Subtotal</span>
          <strong>{formatMoney(invoice.subtotal)}</strong>
        </p>
        <p>
          <span>Tax</span>
          <strong>{formatMoney(invoice.tax)}</strong>
        </p>
        <p className="total">
          <span>Total</span>
          <strong>{formatMoney(invoice.total)}</strong>
        </p>
        <p>
          <span>Payments received</span>
          <strong>{formatMoney(invoice.paid)}</strong>
        </p>
        <p>
          <span>Balance due</span>
          <strong>{cancelled ? 'Cancelled' : formatMoney(balanceOf(invoice))}</strong>
        </p>
      </div>
      <div className="invoice-closing">
        {invoice.notes !== '' && (
          <div className="invoice-notes">
            <small>NOTES &amp; TERMS</small>
            <p className="preserve">{invoice.notes}</p>
          </div>
        )}
        <p className="invoice-footer">Thank you for your business. · All amounts in LKR</p>
      </div>
    </article>
  );
}
