// What the Customers page derives from the snapshot: each customer's outstanding amount, worked
// out in one pass over the issued invoices, and the search over the joined name and e-mail.

import type { Customer, InvoiceRow } from '../../lib/types';

export function outstandingByCustomer(invoices: readonly InvoiceRow[]): Map<string, number> {
  const owed = new Map<string, number>();
  for (const invoice of invoices) {
    if (invoice.status !== 'Issued') continue;
    owed.set(invoice.customer_id, (owed.get(invoice.customer_id) ?? 0) + invoice.total - invoice.paid);
  }
  return owed;
}

// The text a customer search looks in: name and e-mail joined by one space, lower-cased.
export function customerSearchText(customer: Pick<Customer, 'name' | 'email'>): string {
  return `${customer.name} ${customer.email}`.toLowerCase();
}

// The search is neither trimmed nor split: a leading or trailing space must match too.
export function searchFilter<T>(rows: readonly T[], haystacks: readonly string[], search: string): T[] {
  if (search === '') return rows.slice();
  const needle = search.toLowerCase();
  return rows.filter((_, index) => haystacks[index].includes(needle));
}
