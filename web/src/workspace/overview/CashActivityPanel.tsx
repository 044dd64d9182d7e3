// Seven days of payments and expenses ending at the report's end date, with the week's payments
// broken down by method. An end date that does not read as a calendar date leaves the chart empty.

import { memo, useMemo } from 'react';
import { formatMoney } from '../../lib/format';
import type { Snapshot } from '../../lib/types';
import { cashWeek } from './dashboard';

type Props = { data: Snapshot; end: string; loaded: boolean };

const share = (value: number, top: number) => `${(value / top) * 100}%`;

export const CashActivityPanel = memo(function CashActivityPanel({ data, end, loaded }: Props) {
  const week = useMemo(() => cashWeek(data, end), [data, end]);
  const first = week.days[0]?.date;
  return (
    <div className="home-analytics">
      <section className="panel">
        <h2>Cash activity</h2>
        <p>{first ? `${first} – ${end}` : 'Choose an end date to see its week.'}</p>
        <div className="home-legend">
          <span>● Payments</span>
          <span>● Expenses</span>
        </div>
        <div className="home-chart">
          {week.days.map((day) => (
            <div
              key={day.date}
              title={`${day.date} · Payments ${formatMoney(day.incoming)} · Expenses ${formatMoney(day.outgoing)}`}
            >
              <div className="home-bars">
                <span style={{ height: share(day.incoming, week.top) }} />
                <span style={{ height: share(day.outgoing, week.top) }} />
              </div>
              <small>{day.date.slice(-2)}</small>
            </div>
          ))}
        </div>
      </section>
      <section className="panel">
        <h2>Payment breakdown</h2>
        <p>Same 7 days · LKR</p>
        {week.methods.length === 0 ? (
          <p className="home-empty">
            {loaded ? 'No payments recorded in these seven days.' : 'Open the desktop workspace to see recorded payments.'}
          </p>
        ) : (
          week.methods.map(({ method, total }) => (
            <div key={method} className="home-method">
              <span>{method}</span>
              <strong>{formatMoney(total)}</strong>
              <progress aria-label={method} value={total} max={week.payments || 1} />
            </div>
          ))
        )}
      </section>
    </div>
  );
});
