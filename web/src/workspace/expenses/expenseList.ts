// The Expenses page's search: description and category joined by one space, lower-cased.

import type { ExpenseRow } from '../../lib/types';

export function expenseSearchText(expense: Pick<ExpenseRow, 'description' | 'category'>): string {
  return `${expense.description} ${expense.category}`.toLowerCase();
}
