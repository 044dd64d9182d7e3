import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AccountContext, type AccountContextValue } from '../../src/account/context';
import type { Mutation, Snapshot } from '../../src/lib/types';
import { WorkspaceApp } from '../../src/workspace/shell/WorkspaceApp';
import { accountView, deferred, installBridge, signedInUser, type BridgeAnswers } from '../bridge';
import { invoice, snapshot } from './fixtures';

function mount(data: Snapshot, mutate: (mutation: Mutation) => Promise<string>, answers: BridgeAnswers = {}) {
  const { calls } = installBridge({ get_snapshot: () => data, workspace_data: () => [], mutate: ({ mutation }) => mutate(mutation), ...answers });
  const account: AccountContextValue = {
    account: accountView({ user: signedInUser, canWrite: true }),
    busy: false,
    error: '',
    run: vi.fn(async () => true),
  };
  render(
    <AccountContext.Provider value={account}>
      <WorkspaceApp />
    </AccountContext.Provider>,
  );
  return calls;
}

async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

function shortcut(code: string) {
  act(() => {
    document.body.dispatchEvent(new KeyboardEvent('keydown', { code, altKey: true, shiftKey: true, bubbles: true, cancelable: true }));
  });
}

const heading = () => document.querySelector('.page-title h1')?.textContent;
const dialog = () => document.querySelector('dialog.workspace-dialog, dialog:not(.workspace-shortcuts-dialog)') as HTMLDialogElement;

describe('the workspace', () => {
  it('Alt+Shift+C shows Customers; a double submit of the new customer sends one mutate; a refusal stays in the dialog', async () => {
    const answer = deferred<string>();
    const calls = mount(snapshot(), () => answer.promise);
    await settle();
    shortcut('KeyC');
    expect(heading()).toBe('Customers');
    shortcut('KeyN');
    expect(dialog().open).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Customer \/ Company Name/), { target: { value: '   ' } });
    const form = dialog().querySelector('form')!;
    fireEvent.submit(form);
    fireEvent.submit(form);
    await act(async () => answer.reject('Enter between 1 and 120 characters.'));
    await settle();
    expect(calls.filter((call) => call.name === 'mutate')).toHaveLength(1);
    expect(dialog().open).toBe(true);
    expect(within(dialog()).getByText('Enter between 1 and 120 characters.')).toBeTruthy();
    // While the dialog is open the workspace shows no notice of its own.
    expect(document.querySelectorAll('.workspace-toast')).toHaveLength(1);
  });

  it('a new invoice without customers asks for a customer first, and says why once that dialog is cancelled', async () => {
    mount(snapshot(), async () => 'id');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'New invoice' }));
    expect(heading()).toBe('Customers');
    expect(within(dialog()).getByRole('heading', { name: 'New customer' })).toBeTruthy();
    expect(screen.queryByText('Add a customer first, then create an invoice.')).toBeNull();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Cancel' }));
    expect(dialog().open).toBe(false);
    expect(screen.getByText('Add a customer first, then create an invoice.')).toBeTruthy();
    // Moving on clears the notice.
    fireEvent.click(screen.getByRole('button', { name: 'Expenses' }));
    expect(screen.queryByText('Add a customer first, then create an invoice.')).toBeNull();
  });

  it('the notifications tell the overdue count and lead to the Invoices page', async () => {
    const overdue = (id: string) => invoice({ id, number: `INV-${id}`, due_on: '2020-01-01' });
    mount(snapshot({ invoices: [overdue('1'), overdue('2'), invoice({ id: '3', due_on: '2999-01-01' })] }), async () => 'id');
    const summary = () => document.querySelector('.home-notifications')!.textContent;
    expect(summary()).toContain('Workspace preview');
    await settle();
    expect(summary()).toContain('2 overdue');
    expect(document.querySelector('.home-notifications b')?.textContent).toBe('1');
    fireEvent.click(screen.getByRole('button', { name: 'View overdue invoices →' }));
    expect(document.querySelector('.breadcrumbs .current')?.textContent).toBe('Invoices');
  });

  it('keeps its notices off the record editor: a save’s notice ends when the next editor opens, a refusal shows inside only', async () => {
    const refusal = 'Enter a name of up to 120 characters.';
    const workspace_save = vi.fn(async ({ record }: { record: { name: string } }) => {
      if (record.name.length > 120) throw refusal;
      return 'item-1';
    });
    mount(snapshot(), async () => 'id', { workspace_save });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Products & services' }));
    const toasts = () => document.querySelectorAll('.workspace-toast');
    const addItem = () => fireEvent.click(screen.getByRole('button', { name: /Add item/ }));
    const editor = () => screen.getByRole('dialog', { name: 'Add product or service' });

    addItem();
    fireEvent.change(within(editor()).getByLabelText(/^Name/), { target: { value: 'Argan hair oil' } });
    fireEvent.submit(editor().querySelector('form')!);
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Saved. Your workspace is up to date.')).toBeTruthy();

    addItem();
    expect(toasts()).toHaveLength(0);
    fireEvent.change(within(editor()).getByLabelText(/^Name/), { target: { value: 'x'.repeat(150) } });
    fireEvent.submit(editor().querySelector('form')!);
    await settle();
    expect(within(editor()).getByRole('alert').textContent).toBe(refusal);
    expect(screen.getAllByText(refusal)).toHaveLength(1);
    expect(toasts()).toHaveLength(0);

    // Closed without saving: the success notice stays dismissed; the refusal is the warning now.
    fireEvent.click(within(editor()).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByText('Saved. Your workspace is up to date.')).toBeNull();
    expect(toasts()).toHaveLength(1);
    expect(workspace_save).toHaveBeenCalledTimes(2);
  });
});
