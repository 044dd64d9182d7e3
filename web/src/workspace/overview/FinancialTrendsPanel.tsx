// Six months of issued revenue against paid expenses, with what is owed both ways and the five
// best-selling lines. Follows the device's clock, not the report range.

import { Award, TrendingUp } from 'lucide-react';
import { memo, useMemo } from 'react';
import { formatMoney, todayIso } from '../../lib/format';
import type { Snapshot, WorkspaceRecord } from '../../lib/types';
import { ledgerFigures, outstandingPayables } from '../shell/derived';
import { topSellers, trendMonths } from './dashboard';

type Props = { data: Snapshot; records: readonly WorkspaceRecord[] };

const barHeight = (value: number, top: number) => `${Math.max(6, Math.round((value / top) * 120))}px`;

export const FinancialTrendsPanel = memo(function FinancialTrendsPanel({ data, records }: Props) {
  const month = todayIso().slice(0, 7);
  const months = useMemo(() => trendMonths(data, new Date()), [data, month]);
  const sellers = useMemo(() => topSellers(data), [data]);
  const receivables = useMemo(() => ledgerFigures(data, todayIso()).outstandingReceivables, [data]);
  const payables = useMemo(() => outstandingPayables(records), [records]);
  const top = Math.max(1, ...months.map((m) => Math.max(m.revenue, m.expenses)));
  const revenue = months.reduce((sum, m) => sum + m.revenue, 0);
  const expenses = months.reduce((sum, m) => sum + m.expenses, 0);

  return (
    <div className="financial-analytics-grid">
      <section className="panel trends-panel">
        <div className="panel-head">
          <div>
            <h2>Financial Performance Trends</h2>
            <p>Monthly issued revenue vs paid expenses (past 6 months)</p>
          </div>
          <TrendingUp size={20} />
        </div>
        <div className="trends-legend">
          <span><i className="revenue" /> Revenue</span>
          <span><i className="expenses" /> Expenses</span>
        </div>
        <div className="trends-chart">
          {months.map((m) => (
            <div key={m.key} className="trends-month">
              <div className="trends-pair">
                <span className="revenue" title={`Revenue: ${formatMoney(m.revenue)}`} style={{ height: barHeight(m.revenue, top) }} />
                <span className="expenses" title={`Expenses: ${formatMoney(m.expenses)}`} style={{ height: barHeight(m.expenses, top) }} />
              </div>
              <small>{m.label}</small>
            </div>
          ))}
        </div>
        <div className="trends-totals">
          <span>
            Total 6-Mo Revenue
            <strong>{formatMoney(revenue)}</strong>
          </span>
          <span>
            Total 6-Mo Expenses
            <strong>{formatMoney(expenses)}</strong>
          </span>
        </div>
      </section>
      <section className="panel trends-panel">
        <div className="panel-head">
          <div>
            <h2>Liquidity & Top Sellers</h2>
            <p>Receivables vs payables & sales breakdown</p>
          </div>
          <Award size={20} />
        </div>
        <div className="liquidity">
          <div>
            <span>Receivables (Money owed to you)</span>
            <strong className="receivables">{formatMoney(receivables)}</strong>
          </div>
          <div>
            <span>Payables (Supplier bills owed)</span>
            <strong className={payables > 0 ? 'payables owing' : 'payables'}>{formatMoney(payables)}</strong>
          </div>
        </div>
        <h3 className="top-sellers-title">Top Products / Services</h3>
        {sellers.length === 0 ? (
          <p className="top-sellers-empty">No sales recorded yet.</p>
        ) : (
          <ol className="top-sellers">
            {sellers.map((seller, index) => (
              <li key={seller.name}>
                <span className="name">
                  <b>{index + 1}.</b> {seller.name}
                </span>
                <span className="total">{formatMoney(seller.total)}</span>
              </li>
            ))}
          </ol>
        )}
      </section>
    </div>
  );
});
