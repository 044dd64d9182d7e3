// The body that Overview and Reports share: the report range, the period's figures, money in and
// out, the overdue invoices, and a list of invoices. The Overview adds its dashboard panels.
// Everything is drawn from what the workspace hands down; nothing here sends a command.

import { ArrowUpRight, ChartNoAxesCombined, Check, Download } from 'lucide-react';
import { useMemo } from 'react';
import { displayStatus, formatMoney, todayIso } from '../../lib/format';
import type { WorkspaceRecord } from '../../lib/types';
import { InvoiceTable } from '../invoices/InvoiceTable';
import type { OverviewPageProps, ReportBodyProps } from '../shell/pageProps';
import { CashActivityPanel } from './CashActivityPanel';
import { FinancialTrendsPanel } from './FinancialTrendsPanel';
import { OverviewClock } from './OverviewClock';
import { SetupChecklist } from './SetupChecklist';

const ATTENTION_ROWS = 4;
const RECENT_INVOICES = 6;

export function OverviewPage(props: OverviewPageProps) {
  return <ReportBody {...props} overview={{ unpaid: props.unpaid, records: props.records }} />;
}

export function ReportsPage(props: ReportBodyProps) {
  return <ReportBody {...props} />;
}

type BodyProps = ReportBodyProps & { overview?: { unpaid: number; records: readonly WorkspaceRecord[] } };

function ReportBody(props: BodyProps) {
  const { overview, snapshot, loaded, navigate, setOpenInvoiceId } = props;
  const today = todayIso();
  const overdue = useMemo(
    () => snapshot.invoices.filter((invoice) => invoice.status === 'Issued' && displayStatus(invoice, today) === 'Overdue'),
    [snapshot.invoices, today],
  );
  const recent = useMemo(() => snapshot.invoices.slice(0, RECENT_INVOICES), [snapshot.invoices]);
  const listed = overview ? recent : props.periodInvoices;
  const money = (value: number) => (loaded ? formatMoney(value) : '—');
  const net = props.paymentsReceived - props.paidExpenses;
  const barMax = Math.max(props.paymentsReceived, props.paidExpenses, 1);

  function openInvoice(id: string) {
    navigate('Invoices');
    setOpenInvoiceId(id);
  }

  return (
    <>
      {overview && <OverviewClock unpaid={overview.unpaid} />}
      <section className="panel filters">
        <label>
          From
          <input type="date" value={props.reportFrom} onChange={(event) => props.setReportFrom(event.target.value)} />
        </label>
        <label>
          To
          <input type="date" value={props.reportTo} onChange={(event) => props.setReportTo(event.target.value)} />
        </label>
        <div className="currency">
          <small>BASE CURRENCY</small>
          <strong>LKR · Sri Lankan rupee</strong>
        </div>
        <button
          type="button"
          className="secondary button"
          disabled={!loaded || !props.rangeValid}
          onClick={props.exportReportCsv}
        >
          <Download size={15} /> Export CSV
        </button>
      </section>
      {!props.rangeValid ? (
        <div className="error" role="alert">
          Choose a valid date range; the end must be on or after the start.
        </div>
      ) : (
        <>
          <div className="stats">
            <Stat label="Invoice revenue" figure={money(props.invoiceRevenue)} note="Issued invoices · before tax" />
            <Stat label="Payments received" figure={money(props.paymentsReceived)} note="Recorded customer payments" />
            <Stat label="Paid expenses" figure={money(props.paidExpenses)} note="Excludes voided entries" />
            <Stat label="Net cash movement" figure={money(net)} note="Payments received less paid expenses" />
          </div>
          {overview && (
            <>
              <FinancialTrendsPanel data={snapshot} records={overview.records} />
              <CashActivityPanel data={snapshot} end={props.reportTo} loaded={loaded} />
            </>
          )}
          <div className="dashboard-grid">
            <section className="panel">
              <div className="panel-head">
                <div>
                  <h2>Money in & money out</h2>
                  <p>Selected period · cash movements, not accounting profit</p>
                </div>
                <ChartNoAxesCombined size={20} />
              </div>
              <div className="cash-chart">
                <MoneyBar label="Payments" figure={money(props.paymentsReceived)} value={props.paymentsReceived} max={barMax} />
                <MoneyBar label="Expenses" figure={money(props.paidExpenses)} value={props.paidExpenses} max={barMax} second />
              </div>
              <div className="summary-foot">
                <span>
                  Outstanding receivables <small>All issued invoices · all dates</small>
                </span>
                <strong>{money(props.outstandingReceivables)}</strong>
              </div>
              <div className="summary-foot">
                <span>
                  Outstanding payables <small>Unpaid supplier bills</small>
                </span>
                <strong className={props.outstandingPayables > 0 ? 'owing' : undefined}>{money(props.outstandingPayables)}</strong>
              </div>
            </section>
            <section className="panel">
              <div className="panel-head">
                <div>
                  <h2>Needs your attention</h2>
                  <p>Unpaid invoices past their due date</p>
                </div>
              </div>
              {overdue.length === 0 ? (
                <div className="empty">
                  <Check size={26} />
                  <h3>{loaded ? 'You’re all caught up.' : 'A little clarity for every day.'}</h3>
                  <p>{loaded ? 'No overdue invoices.' : 'Connect through the desktop app to see your balances.'}</p>
                </div>
              ) : (
                overdue.slice(0, ATTENTION_ROWS).map((invoice) => (
                  <button key={invoice.id} type="button" className="quick-link" onClick={() => openInvoice(invoice.id)}>
                    <span>
                      <b>{invoice.customer_name}</b>
                      <small>
                        {invoice.number} · due {invoice.due_on}
                      </small>
                    </span>
                    <span>
                      {formatMoney(invoice.total - invoice.paid)} <ArrowUpRight size={13} />
                    </span>
                  </button>
                ))
              )}
            </section>
          </div>
          <section className="panel">
            <div className="panel-head">
              <div>
                <h2>{overview ? 'Recent invoices' : 'Invoices in this period'}</h2>
                <p>{overview ? 'Draft, issued, and settled documents' : 'Issued invoices by invoice date'}</p>
              </div>
              <button type="button" className="text-button" onClick={() => navigate('Invoices')}>
                All invoices <ArrowUpRight size={14} />
              </button>
            </div>
            <InvoiceTable invoices={listed} navigate={navigate} setOpenInvoiceId={setOpenInvoiceId} />
          </section>
        </>
      )}
      {overview && <SetupChecklist records={overview.records} data={snapshot} onNavigate={navigate} />}
    </>
  );
}

function Stat({ label, figure, note }: { label: string; figure: string; note: string }) {
  return (
    <div className="stat">
      <span>{label}</span>
      <strong>{figure}</strong>
      <small>{note}</small>
    </div>
  );
}

function MoneyBar(props: { label: string; figure: string; value: number; max: number; second?: boolean }) {
  return (
    <div className={props.second ? 'second' : undefined}>
      <div className="bar-caption">
        <span>{props.label}</span>
        <strong>{props.figure}</strong>
      </div>
      <progress aria-label={props.label} value={props.value} max={props.max} />
    </div>
  );
}
