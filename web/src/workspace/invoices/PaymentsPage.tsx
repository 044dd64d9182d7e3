// The payment history, newest first, with a way into each payment's invoice. Payments are
// recorded from an open invoice, not here.

import { Wallet } from 'lucide-react';
import { useMemo } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { VirtualTable } from '../../components/VirtualTable';
import { formatMoney } from '../../lib/format';
import type { InvoiceRow } from '../../lib/types';
import type { PaymentsPageProps } from '../shell/pageProps';

export function PaymentsPage({ snapshot, navigate, setOpenInvoiceId }: PaymentsPageProps) {
  const invoicesById = useMemo(
    () => new Map<string, InvoiceRow>(snapshot.invoices.map((invoice) => [invoice.id, invoice])),
    [snapshot.invoices],
  );
  function open(invoiceId: string) {
    navigate('Invoices');
    setOpenInvoiceId(invoiceId);
  }
  return (
    <section className="panel">
      <div className="panel-head">
        <div>
          <h2>Payment history</h2>
          <p>Open an issued invoice to record a partial or full payment.</p>
        </div>
      </div>
      <div className="table-wrap">
        <VirtualTable
          label="Payment history"
          rows={snapshot.payments}
          rowKey={(payment) => payment.id}
          columns={5}
          head={
            <>
              <th>DATE</th>
              <th>INVOICE</th>
              <th>METHOD</th>
              <th>REFERENCE</th>
              <th>AMOUNT</th>
            </>
          }
          renderRow={(payment) => (
            <>
              <td>{payment.paid_on}</td>
              <td>
                <button type="button" className="text-button" onClick={() => open(payment.invoice_id)}>
                  {invoicesById.get(payment.invoice_id)?.number ?? ''}
                </button>
              </td>
              <td>{payment.method}</td>
              <td>{payment.reference || '—'}</td>
              <td>{formatMoney(payment.amount)}</td>
            </>
          )}
        />
      </div>
      {snapshot.payments.length === 0 && (
        <EmptyState icon={Wallet} title="No payments recorded yet." text="Issue an invoice, then choose Record payment." />
      )}
    </section>
  );
}
