import { fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import type { ExpenseRow, Snapshot } from '../../src/lib/types';
import { ExpensesPage } from '../../src/workspace/expenses/ExpensesPage';

const expense = (id: string, description: string, category: string, reversed = false, reason = ''): ExpenseRow => ({
  id,
  request_id: `r-${id}`,
  description,
  category,
  amount: 25075,
  paid_on: '2026-03-02',
  method: 'Bank transfer',
  reversed,
  reason,
});
const base: Snapshot = { customers: [], invoices: [], payments: [], expenses: [] };

function Page({ snapshot, pageCanWrite = true, openDialog = vi.fn() }: { snapshot: Snapshot; pageCanWrite?: boolean; openDialog?: (r: unknown) => void }) {
  const [searchText, setSearchText] = useState('');
  return <ExpensesPage snapshot={snapshot} searchText={searchText} setSearchText={setSearchText} openDialog={openDialog} pageCanWrite={pageCanWrite} />;
}

describe('Expenses page', () => {
  const snapshot = {
    ...base,
    expenses: [expense('e1', 'Printer paper', 'Supplies'), expense('e2', 'Taxi to bank', 'Travel', true, 'Entered twice'), expense('e3', 'Pens', 'Supplies')],
  };

  it('lists every expense, voided ones with their reason, badge and no button', () => {
    const openDialog = vi.fn();
    render(<Page snapshot={snapshot} openDialog={openDialog} />);
    const rows = screen.getAllByRole('row').slice(1);
    expect(within(rows[1]).getAllByRole('cell').map((cell) => cell.textContent)).toEqual([
      '2026-03-02',
      'Taxi to bankEntered twice',
      'Travel',
      'Bank transfer',
      formatMoney(25075),
      'Voided',
      '',
    ]);
    expect(within(rows[1]).getByText('Voided').className).toBe('badge cancelled');
    expect(within(rows[0]).getByText('Paid').className).toBe('badge paid');
    fireEvent.click(within(rows[0]).getByRole('button', { name: 'Void entry' }));
    expect(openDialog).toHaveBeenCalledWith({ type: 'confirm', kind: 'ReverseExpense', id: 'e1', title: 'Void this expense entry?' });
  });

  it.each<[string, string[]]>([
    ['supplies', ['Printer paper', 'Pens']],
    ['TAXI', ['Taxi to bank']],
    ['paper supplies', ['Printer paper']],
    [' travel', ['Taxi to bank']],
    ['twice', []],
  ])('a search for %j lists %j', (search, descriptions) => {
    render(<Page snapshot={snapshot} />);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search expenses' }), { target: { value: search } });
    expect(screen.getAllByRole('row').slice(1).map((row) => row.querySelector('strong')!.textContent)).toEqual(descriptions);
  });

  it('shows the empty state without expenses and disables voiding without write access', () => {
    const { unmount } = render(<Page snapshot={base} />);
    expect(screen.getByText('Keep everyday costs in view.')).toBeTruthy();
    unmount();
    render(<Page snapshot={snapshot} pageCanWrite={false} />);
    expect(screen.getAllByRole('button', { name: 'Void entry' }).every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });
});
