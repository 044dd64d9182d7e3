// The Overview's greeting with a live analogue clock. The ticking instant is this component's own
// state, so its one-second redraw touches nothing else on the page.

import { useEffect, useState } from 'react';
import { clockAngles, unpaidSentence } from './dashboard';

const TICKS = Array.from({ length: 60 }, (_, i) => {
  const major = i % 5 === 0;
  return (
    <line
      key={i}
      className={major ? 'clock-major' : 'clock-minor'}
      x1={80}
      x2={80}
      y1={major ? 15 : 18}
      y2={major ? 22 : 20}
      transform={`rotate(${6 * i} 80 80)`}
    />
  );
});

export function OverviewClock({ unpaid }: { unpaid: number }) {
  const [now, setNow] = useState(() => new Date());

  useEffect(() => {
    const tick = () => setNow(new Date());
    const timer = window.setInterval(tick, 1000);
    // A hidden page's timer may be slowed; showing it again sets the hands right at once.
    document.addEventListener('visibilitychange', tick);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', tick);
    };
  }, []);

  const { hour, minute } = clockAngles(now);
  return (
    <section className="overview-clock-hero" aria-label="Today's business overview">
      <div className="overview-clock-copy">
        <span className="overview-clock-kicker">
          <span aria-hidden="true" />
          YOUR DAY AT A GLANCE
        </span>
        <h2>{now.toLocaleDateString(undefined, { weekday: 'long', month: 'long', day: 'numeric' })}</h2>
        <p>{unpaidSentence(unpaid)}</p>
        <time dateTime={now.toISOString()}>
          {now.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' })}{' '}
          <span>· Device local time</span>
        </time>
      </div>
      <div className="overview-clock-art" aria-hidden="true">
        <span className="overview-clock-orbit orbit-outer" />
        <span className="overview-clock-orbit orbit-inner" />
        <div className="overview-clock-face">
          <svg viewBox="0 0 160 160" focusable="false">
            {TICKS}
            <line className="clock-hour" x1={80} y1={80} x2={80} y2={48} transform={`rotate(${hour} 80 80)`} />
            <line className="clock-minute" x1={80} y1={80} x2={80} y2={31} transform={`rotate(${minute} 80 80)`} />
            <circle className="clock-pin" cx={80} cy={80} r={4} />
          </svg>
        </div>
      </div>
    </section>
  );
}
