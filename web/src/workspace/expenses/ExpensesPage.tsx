// The Expenses page: every recorded expense, voided ones included, a search over description and
// category, and "Void entry", which asks for a reason before the expense is reversed.

import { Receipt } from 'lucide-react';
import { useMemo } from 'react';
import { EmptyState } from '../../components/EmptyState';
import { SearchField } from '../../components/SearchField';
import { VirtualTable } from '../../components/VirtualTable';
import { formatMoney } from '../../lib/format';
import { searchFilter } from '../customers/customerList';
import type { ExpensesPageProps } from '../shell/pageProps';
import { expenseSearchText } from './expenseList';

export function ExpensesPage({ snapshot, searchText, setSearchText, openDialog, pageCanWrite }: ExpensesPageProps) {
  const expenses = snapshot.expenses;
  const haystacks = useMemo(() => expenses.map(expenseSearchText), [expenses]);
  const rows = useMemo(() => searchFilter(expenses, haystacks, searchText), [expenses, haystacks, searchText]);

  return (
    <>
      <SearchField label="Search expenses" placeholder="Search descriptions or categories…" value={searchText} onChange={setSearchText} />
      <section className="panel">
        <div className="table-wrap">
          <VirtualTable
            label="Expenses"
            rows={rows}
            rowKey={(expense) => expense.id}
            columns={7}
            head={
              <>
                <th>DATE</th>
                <th>DESCRIPTION</th>
                <th>CATEGORY</th>
                <th>METHOD</th>
                <th>AMOUNT</th>
                <th>STATUS</th>
                <th>
                  <span className="visually-hidden">Actions</span>
                </th>
              </>
            }
            renderRow={(expense) => (
              <>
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
                      onClick={() => openDialog({ type: 'confirm', kind: 'ReverseExpense', id: expense.id, title: 'Void this expense entry?' })}
                    >
                      Void entry
                    </button>
                  )}
                </td>
              </>
            )}
          />
        </div>
        {expenses.length === 0 && <EmptyState icon={Receipt} title="Keep everyday costs in view." text="Record expenses you have already paid." />}
      </section>
    </>
  );
}
