// The notification summary at the top of every page: a disclosure, closed at first, whose summary
// line tells how many issued invoices are overdue and whose content leads to them.

import { Bell, ChevronDown } from 'lucide-react';
import type { OverdueNotificationsProps } from './pageProps';

export function OverdueNotifications({ count, loaded, open }: OverdueNotificationsProps) {
  // The badge marks that something is overdue; the count itself stands in the status text.
  const [badge, status] = !loaded ? ['—', 'Workspace preview'] : count === 0 ? ['0', 'All caught up'] : ['1', `${count} overdue`];
  return (
    <details className="workspace-alerts">
      <summary className="home-notifications">
        <Bell size={17} />
        <span>Notifications</span>
        <b>{badge}</b>
        <span className="home-notifications-status">{status}</span>
        <ChevronDown size={14} />
      </summary>
      {!loaded ? (
        <p className="notice">Open the desktop workspace to see invoice alerts.</p>
      ) : count === 0 ? (
        <p className="notice">No overdue invoices.</p>
      ) : (
        <p className="notice">
          <button type="button" className="text-button" onClick={open}>
            View overdue invoices →
          </button>
        </p>
      )}
    </details>
  );
}
