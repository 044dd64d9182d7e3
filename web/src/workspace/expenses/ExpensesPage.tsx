// The Expenses page: every recorded expense, voided ones included, a search over description and
// category, and "Void entry", which asks for a reason before the expense is reversed.

import { Receipt, Search } from 'lucide-react';
import { useMemo } from 'react';
import { formatMoney } from '../../lib/format';
import type { Snapshot } from '../../lib/types';
import { searchFilter } from '../customers/customerList';
import type { DialogRequest } from '../dialogs/types';
import { expenseSearchText } from './expenseList';

export type ExpensesPageProps = {
  snapshot: Snapshot;
  searchText: string;
  setSearchText: (text: string) => void;
  openDialog: (request: DialogRequest) => void;
  pageCanWrite: boolean;
};

export function ExpensesPage({ snapshot, searchText, setSearchText, openDialog, pageCanWrite }: ExpensesPageProps) {
  const expenses = snapshot.expenses;
  const haystacks = useMemo(() => expenses.map(expenseSearchText), [expenses]);
  const rows = useMemo(() => searchFilter(expenses, haystacks, searchText), [expenses, haystacks, searchText]);

  return (
    <>
      <label className="search">
        <Search size={17} aria-hidden="true" />
        <input
          type="search"
          aria-label="Search expenses"
          placeholder="Search descriptions or categories…"
          value={searchText}
          onChange={(event) => setSearchText(event.target.value)}
        />
      </label>
      <section className="panel">
        <div className="table-wrap">
          <table>
            <thead>
              <tr>
                <th>DATE</th>
                <th>DESCRIPTION</th>
                <th>CATEGORY</th>
                <th>METHOD</th>
                <th>AMOUNT</th>
                <th>STATUS</th>
                <th>
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {rows.map((expense) => (
                <tr key={expense.id}>
                  <td>{expense.paid_on}</td>
                  <td>
                    <strong>{expense.description}</strong>
                    {expense.reversed && <small>{expense.reason}</small>}
                  </td>
                  <td>{expense.category}</td>
                  <td>{expense.method}</td>
                  <td>{formatMoney(expense.amount)}</td>
                  <td>{expense.reversed ? <span className="badge cancelled">Voided</span> : <span className="badge paid">Paid</span>}</td>
                  <td>
                    {!expense.reversed && (
                      <button
                        type="button"
                        className="text-button danger"
                        disabled={!pageCanWrite}
                        onClick={() =>
                          openDialog({ type: 'confirm', kind: 'ReverseExpense', id: expense.id, title: 'Void this expense entry?' })
                        }
                      >
                        Void entry
                      </button>
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {expenses.length === 0 && (
          <div className="empty">
            <Receipt size={28} aria-hidden="true" />
            <h3>Keep everyday costs in view.</h3>
            <p>Record expenses you have already paid.</p>
          </div>
        )}
      </section>
    </>
  );
}
