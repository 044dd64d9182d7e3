// One customer's issued invoices with what is paid and still owed, the statement CSV, and a
// payment reminder to copy or share. It reads the snapshot and the business record only.

import { Copy, Download, FileText, MessageCircle } from 'lucide-react';
import { useMemo, useState } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { VirtualTable } from '../../components/VirtualTable';
import { downloadCsv } from '../../lib/csv';
import { formatMoney, todayIso } from '../../lib/format';
import type { Snapshot, WorkspaceRecord } from '../../lib/types';
import { reminderTexts, whatsappShareUrl, statementBalance, statementFileName, statementHeader, statementInvoices, statementRows } from './statement';

export const REMINDER_COPIED = 'Reminder copied. You can review and send it in your preferred messaging app.';
export const REMINDER_COPY_FAILED = 'Select the reminder text above to copy it.';

export function CustomerStatementView({ data, records }: { data: Snapshot; records: WorkspaceRecord[] }) {
  const [statementCustomerId, setStatementCustomerId] = useState('');
  const [statementNotice, setStatementNotice] = useState('');
  const customer = data.customers.find((entry) => entry.id === statementCustomerId);
  const invoices = useMemo(() => statementInvoices(data, statementCustomerId), [data, statementCustomerId]);
  const balance = useMemo(() => statementBalance(invoices), [invoices]);
  const business = records.find((record) => record.kind === 'business');
  const reminder = customer ? reminderTexts(customer.name, business, balance) : null;

  function exportStatementCsv() {
    try {
      downloadCsv(statementHeader, statementRows(invoices), statementFileName(todayIso()));
    } catch (reason) {
      setStatementNotice(reason instanceof Error ? reason.message : String(reason));
    }
  }

  async function copyReminder(text: string) {
    try {
      await navigator.clipboard.writeText(text);
      setStatementNotice(REMINDER_COPIED);
    } catch {
      setStatementNotice(REMINDER_COPY_FAILED);
    }
  }

  function shareStatementWhatsApp(text: string) {
    window.open(whatsappShareUrl(text), '_blank', 'noopener');
  }

  return (
    <section className="panel universal-panel">
      <div className="panel-head">
        <div>
          <h2>A clear picture for each customer</h2>
          <p>All issued invoices and recorded payments · LKR</p>
        </div>
        <button type="button" className="secondary button" disabled={invoices.length === 0} onClick={exportStatementCsv}>
          <Download size={15} />
          Export statement
        </button>
      </div>
      <label className="statement-customer">
        Choose customer
        <select
          value={statementCustomerId}
          onChange={(event) => {
            setStatementCustomerId(event.target.value);
            setStatementNotice('');
          }}
        >
          <option value="">Select a customer…</option>
          {data.customers.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>
      {!customer || !reminder ? (
        <EmptyState icon={FileText} size={30} title="Choose a customer to see their statement." text="Export their invoice balances or prepare a payment reminder." />
      ) : (
        <>
          <div className="statement-summary">
            <div>
              <strong>{customer.name}</strong>
              <small>Current outstanding balance</small>
            </div>
            <b>{formatMoney(balance)}</b>
          </div>
          <div className="table-wrap">
            <VirtualTable
              rows={invoices}
              rowKey={(invoice) => invoice.id}
              columns={5}
              head={
                <>
                  <th>INVOICE</th>
                  <th>DUE DATE</th>
                  <th>TOTAL</th>
                  <th>PAID</th>
                  <th>BALANCE</th>
                </>
              }
              renderRow={(invoice) => (
                <>
                  <td>{invoice.number}</td>
                  <td>{invoice.due_on}</td>
                  <td>{formatMoney(invoice.total)}</td>
                  <td>{formatMoney(invoice.paid)}</td>
                  <td>{formatMoney(invoice.total - invoice.paid)}</td>
                </>
              )}
            />
          </div>
          {invoices.length === 0 && (
            <EmptyState icon={FileText} title="No issued invoices for this customer." />
          )}
          {balance > 0 && (
            <div className="reminder-card">
              <h3>Payment reminder draft</h3>
              <p className="preserve">{reminder.draft}</p>
              <div className="reminder-actions">
                <button type="button" className="secondary button" onClick={() => void copyReminder(reminder.copy)}>
                  <Copy size={14} />
                  Copy reminder
                </button>
                <button type="button" className="secondary button" onClick={() => shareStatementWhatsApp(reminder.whatsapp)}>
                  <MessageCircle size={14} />
                  Share via WhatsApp
                </button>
              </div>
            </div>
          )}
        </>
      )}
      {statementNotice && <p className="notice">{statementNotice}</p>}
    </section>
  );
}
