// One open invoice: the action bar that moves it through its life, and the document below it.

import { ArrowLeft, Copy, FileText, Mail, MessageCircle, Printer, Receipt } from 'lucide-react';
import { useAccount } from '../../account/context';
import { todayIso } from '../../lib/format';
import type { InvoiceRow } from '../../lib/types';
import type { InvoicesPageProps } from '../shell/pageProps';
import { InvoiceDocument } from './InvoiceDocument';
import { businessText, companyDetails, documentLogo, statusActions } from './invoiceRules';
import { emailInvoice, shareInvoiceWhatsApp, type ShareContext } from './sharing';

type Props = InvoicesPageProps & { invoice: InvoiceRow };

export function InvoiceDocumentView({
  invoice,
  setOpenInvoiceId,
  printMode,
  setPrintMode,
  preferences,
  businessRecord,
  businessDisplayName,
  workspaceImage,
  snapshot,
  openDialog,
  pageCanWrite,
}: Props) {
  const { account } = useAccount();
  const thermal = printMode === 'thermal';
  const actions = statusActions(invoice);
  const share: ShareContext = { invoice, businessDisplayName, businessRecord };
  const customerEmail = snapshot.customers.find((customer) => customer.id === invoice.customer_id)?.email;

  function duplicate() {
    const today = todayIso();
    openDialog({
      type: 'invoice',
      value: {
        id: '',
        customer_id: invoice.customer_id,
        issued_on: today,
        due_on: today,
        notes: invoice.notes,
        lines: invoice.lines.map((line) => ({ ...line })),
      },
    });
  }

  return (
    <>
      <div className="document-actions">
        <button type="button" className="secondary button" onClick={() => setOpenInvoiceId(null)}>
          <ArrowLeft size={16} /> Back to invoices
        </button>
        <button type="button" className="secondary button" disabled={!pageCanWrite} onClick={duplicate}>
          <Copy size={16} /> Duplicate as draft
        </button>
        <button type="button" className="secondary button" onClick={() => shareInvoiceWhatsApp(share, preferences)}>
          <MessageCircle size={16} /> WhatsApp
        </button>
        <button
          type="button"
          className="secondary button"
          onClick={() => emailInvoice(share, snapshot.customers, preferences)}
        >
          <Mail size={16} /> Email
        </button>
        <button type="button" className="secondary button" onClick={() => setPrintMode(thermal ? 'a4' : 'thermal')}>
          {thermal ? <FileText size={16} /> : <Receipt size={16} />}
          {thermal ? 'Standard A4 invoice' : 'Thermal POS receipt'}
        </button>
        <button type="button" className="secondary button" onClick={() => window.print()}>
          <Printer size={16} /> Print {thermal ? 'Receipt' : 'Invoice'}
        </button>
        {actions.editDraft && (
          <button
            type="button"
            className="secondary button"
            disabled={!pageCanWrite}
            onClick={() => openDialog({ type: 'invoice', value: structuredClone(invoice) })}
          >
            Edit draft
          </button>
        )}
        {actions.issue && (
          <button
            type="button"
            className="primary button"
            disabled={!pageCanWrite}
            onClick={() =>
              openDialog({ type: 'confirm', kind: 'IssueInvoice', id: invoice.id, title: `Issue ${invoice.number}?` })
            }
          >
            Issue invoice
          </button>
        )}
        {actions.recordPayment && (
          <button
            type="button"
            className="primary button"
            disabled={!pageCanWrite}
            onClick={() => openDialog({ type: 'payment', invoice, request_id: crypto.randomUUID() })}
          >
            Record payment
          </button>
        )}
        {actions.cancel && (
          <button
            type="button"
            className="text-button danger"
            disabled={!pageCanWrite}
            onClick={() =>
              openDialog({ type: 'confirm', kind: 'CancelInvoice', id: invoice.id, title: `Cancel ${invoice.number}?` })
            }
          >
            Cancel invoice
          </button>
        )}
      </div>
      <InvoiceDocument
        invoice={invoice}
        printMode={printMode}
        logo={documentLogo(preferences.invoiceLogo, businessRecord, workspaceImage, thermal ? 'thermal' : 'a4')}
        businessDisplayName={businessDisplayName}
        company={companyDetails(businessRecord, account, businessDisplayName)}
        customerEmail={customerEmail}
        address={businessText(businessRecord, 'address')}
        phone={businessText(businessRecord, 'phone')}
        taxNumber={businessText(businessRecord, 'tax_number')}
        bankDetails={businessText(businessRecord, 'bank_details')}
        thermalHeader={typeof preferences.thermalHeader === 'string' ? preferences.thermalHeader : ''}
        thermalFooter={typeof preferences.thermalFooter === 'string' ? preferences.thermalFooter : ''}
      />
    </>
  );
}
