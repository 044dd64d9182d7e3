// The payment history, newest first, with a way into each payment's invoice.

import { Wallet } from 'lucide-react';
import { useMemo } from 'react';
import { formatMoney } from '../../lib/format';
import type { InvoiceRow } from '../../lib/types';
import type { PaymentsPageProps } from './shellTypes';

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
        <table>
          <thead>
            <tr>
              <th>DATE</th>
              <th>INVOICE</th>
              <th>METHOD</th>
              <th>REFERENCE</th>
              <th>AMOUNT</th>
            </tr>
          </thead>
          <tbody>
            {snapshot.payments.map((payment) => (
              <tr key={payment.id}>
                <td>{payment.paid_on}</td>
                <td>
                  <button type="button" className="text-button" onClick={() => open(payment.invoice_id)}>
                    {invoicesById.get(payment.invoice_id)?.number ?? ''}
                  </button>
                </td>
                <td>{payment.method}</td>
                <td>{payment.reference || '—'}</td>
                <td>{formatMoney(payment.amount)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {snapshot.payments.length === 0 && (
        <div className="empty">
          <Wallet size={28} />
          <strong>No payments recorded yet.</strong>
          <p>Issue an invoice, then choose Record payment.</p>
        </div>
      )}
    </section>
  );
}
