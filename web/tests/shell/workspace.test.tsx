import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { DialogRequest, Mutation, Snapshot, WorkspaceRecord } from '../../src/lib/types';
import { useWorkspace, type TourPage } from '../../src/workspace/shell/useWorkspace';
import { deferred, installBridge } from '../bridge';
import { invoice, snapshot } from './fixtures';

const customer = { id: 'c1', name: 'Apex Motors', email: '', address: '' };
const noTour: TourPage = () => undefined;

async function flush() {
  await act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });
}

function mountWorkspace(canWrite = true, tourPage: TourPage = noTour) {
  return renderHook(() => useWorkspace(canWrite, tourPage));
}

// A bridge whose reads answer from the current data, and whose mutate answers from a script.
function ledgerBridge(data: { snapshot: Snapshot; records?: WorkspaceRecord[] }, mutate: (mutation: Mutation) => Promise<string> | string = () => 'id') {
  return installBridge({
    get_snapshot: () => data.snapshot,
    workspace_data: () => data.records ?? [],
    mutate: ({ mutation }) => mutate(mutation),
    workspace_save: ({ convert }) => (convert ? 'inv-9' : 'rec-1'),
  });
}

const issue: Mutation = { kind: 'IssueInvoice', id: 'a' };

describe('loading', () => {
  it('loads both lists at mount and marks the data loaded', async () => {
    const data = { snapshot: snapshot({ customers: [customer] }), records: [{ id: 'business', kind: 'business', name: 'Ceylon Trading' }] };
    const { calls } = ledgerBridge(data);
    const { result } = mountWorkspace();
    expect(result.current.state.loaded).toBe(false);
    await flush();
    expect(calls.map((call) => call.name).sort()).toEqual(['get_snapshot', 'workspace_data']);
    expect(result.current.state.loaded).toBe(true);
    expect(result.current.state.snapshot.customers).toEqual([customer]);
    // Without a stored display name, the business record's name is shown.
    expect(result.current.state.businessDisplayName).toBe('Ceylon Trading');
    expect(result.current.derived.pageCanWrite).toBe(true);
  });

  it('keeps a stored display name, and keeps writes off when the account may not write', async () => {
    window.localStorage.setItem('corvane-quillon-business', 'Spark Retail');
    ledgerBridge({ snapshot: snapshot(), records: [{ id: 'business', kind: 'business', name: 'Ceylon Trading' }] });
    const { result } = mountWorkspace(false);
    await flush();
    expect(result.current.state.businessDisplayName).toBe('Spark Retail');
    expect(result.current.derived.pageCanWrite).toBe(false);
  });

  it('a failed first load shows the message and keeps writes off', async () => {
    installBridge({ get_snapshot: () => Promise.reject('Database operation failed: disk I/O error'), workspace_data: () => [] });
    const { result } = mountWorkspace();
    await flush();
    expect(result.current.state.errorText).toBe('Database operation failed: disk I/O error');
    expect(result.current.state.loaded).toBe(false);
    expect(result.current.derived.pageCanWrite).toBe(false);
  });

  it('an overtaken load does not overwrite the answers of a newer one', async () => {
    const answers = [deferred<Snapshot>(), deferred<Snapshot>(), deferred<Snapshot>()];
    let asked = 0;
    installBridge({ get_snapshot: () => answers[asked++].promise, workspace_data: () => [] });
    const { result } = mountWorkspace();
    let second: Promise<void> | undefined;
    let third: Promise<void> | undefined;
    act(() => {
      second = result.current.operations.loadWorkspace();
      third = result.current.operations.loadWorkspace();
    });
    const named = (name: string) => snapshot({ customers: [{ ...customer, name }] });
    // The second load answers first, then the third, then the first (the mount's) last of all.
    await act(async () => {
      answers[1].resolve(named('second'));
      await second;
    });
    expect(result.current.state.snapshot.customers[0].name).toBe('second');
    await act(async () => {
      answers[2].resolve(named('third'));
      await third;
    });
    await act(async () => answers[0].resolve(named('first')));
    await flush();
    expect(result.current.state.snapshot.customers[0].name).toBe('third');
    expect(result.current.state.loaded).toBe(true);
  });

  it('does nothing outside the desktop program', async () => {
    const { result } = mountWorkspace();
    await flush();
    expect(result.current.state.loaded).toBe(false);
    expect(result.current.derived.pageCanWrite).toBe(false);
  });
});

describe('submitMutation', () => {
  it('sends one mutate for two submits in the same moment', async () => {
    const answer = deferred<string>();
    const { calls } = ledgerBridge({ snapshot: snapshot({ customers: [customer] }) }, () => answer.promise);
    const { result } = mountWorkspace();
    await flush();
    act(() => {
      void result.current.operations.submitMutation(issue);
      void result.current.operations.submitMutation(issue);
    });
    expect(result.current.state.saving).toBe(true);
    expect(result.current.derived.pageCanWrite).toBe(false);
    await act(async () => answer.resolve('a'));
    await flush();
    expect(calls.filter((call) => call.name === 'mutate')).toEqual([{ name: 'mutate', args: { mutation: issue } }]);
    expect(result.current.state.saving).toBe(false);
  });

  it('on success closes the dialog, says so and reloads', async () => {
    const data = { snapshot: snapshot() };
    const { calls } = ledgerBridge(data, () => {
      data.snapshot = snapshot({ customers: [customer] });
      return 'c1';
    });
    const { result } = mountWorkspace();
    await flush();
    const request: DialogRequest = { type: 'customer', value: { ...customer, id: '' } };
    act(() => result.current.operations.openDialog(request));
    await act(() => result.current.operations.submitMutation({ kind: 'SaveCustomer', customer: request.value }));
    expect(result.current.state.dialog).toBeNull();
    expect(result.current.state.noticeText).toBe('Saved on this device.');
    expect(result.current.state.snapshot.customers).toEqual([customer]);
    expect(calls.filter((call) => call.name === 'get_snapshot')).toHaveLength(2);
  });

  it('on failure keeps the dialog open with the message and reloads nothing', async () => {
    const { calls } = ledgerBridge({ snapshot: snapshot() }, () => Promise.reject('Enter between 1 and 120 characters.'));
    const { result } = mountWorkspace();
    await flush();
    const request: DialogRequest = { type: 'customer', value: { id: '', name: '   ', email: '', address: '' } };
    act(() => result.current.operations.openDialog(request));
    await act(() => result.current.operations.submitMutation({ kind: 'SaveCustomer', customer: request.value }));
    expect(result.current.state.dialog).toBe(request);
    expect(result.current.state.errorText).toBe('Enter between 1 and 120 characters.');
    expect(result.current.state.noticeText).toBe('');
    expect(result.current.state.saving).toBe(false);
    expect(calls.filter((call) => call.name === 'get_snapshot')).toHaveLength(1);
  });
});

describe('record saves and conversions', () => {
  it('a saved record reloads and answers true; a refused one shows the message and answers false', async () => {
    let refuse = false;
    installBridge({
      get_snapshot: () => snapshot(),
      workspace_data: () => [],
      workspace_save: () => (refuse ? Promise.reject('Enter a name of up to 120 characters.') : 'rec-1'),
    });
    const { result } = mountWorkspace();
    await flush();
    const record = { id: '', kind: 'item', name: 'Tea' };
    let saved: boolean | undefined;
    await act(async () => {
      saved = await result.current.operations.saveWorkspaceRecord(record);
    });
    expect(saved).toBe(true);
    expect(result.current.state.noticeText).toBe('Saved. Your workspace is up to date.');
    refuse = true;
    await act(async () => {
      saved = await result.current.operations.saveWorkspaceRecord(record);
    });
    expect(saved).toBe(false);
    expect(result.current.state.errorText).toBe('Enter a name of up to 120 characters.');
  });

  it('a converted quotation opens its draft on the Invoices page with search and filter reset', async () => {
    const { calls } = ledgerBridge({ snapshot: snapshot({ invoices: [invoice({ id: 'inv-9', status: 'Draft' })] }) });
    const { result } = mountWorkspace();
    await flush();
    act(() => {
      result.current.operations.navigate('Quotations');
      result.current.setters.setSearchText('quote');
      result.current.setters.setStatusFilter('Paid');
    });
    await act(() => result.current.operations.convertToInvoice({ id: 'q1', kind: 'quote', name: 'Q' }));
    expect(calls.find((call) => call.name === 'workspace_save')?.args).toEqual({ record: { id: 'q1', kind: 'quote', name: 'Q' }, convert: true });
    const { state, derived } = result.current;
    expect([state.currentPage, state.searchText, state.statusFilter, state.openInvoiceId]).toEqual(['Invoices', '', 'All', 'inv-9']);
    expect(derived.openInvoice?.id).toBe('inv-9');
    expect(state.noticeText).toBe('Invoice draft ready. Review the due date and details before issuing.');
  });
});

describe('moving around', () => {
  it('navigate clears the search, the filter, the open invoice and both notices', async () => {
    ledgerBridge({ snapshot: snapshot() });
    const { result } = mountWorkspace();
    await flush();
    act(() => {
      const { setters } = result.current;
      setters.setSearchText('apex');
      setters.setStatusFilter('Overdue');
      setters.setOpenInvoiceId('a');
      setters.setNoticeText('Saved on this device.');
      setters.setErrorText('Could not complete the window action.');
    });
    act(() => result.current.operations.navigate('Customers'));
    const { state } = result.current;
    expect([state.currentPage, state.searchText, state.statusFilter, state.openInvoiceId, state.noticeText, state.errorText]).toEqual([
      'Customers',
      '',
      'All',
      null,
      '',
      '',
    ]);
  });

  it('a new invoice without customers opens the customer dialog on Customers with the notice', async () => {
    ledgerBridge({ snapshot: snapshot() });
    const { result } = mountWorkspace();
    await flush();
    act(() => result.current.operations.startNewInvoice());
    const { state } = result.current;
    expect(state.currentPage).toBe('Customers');
    expect(state.dialog).toEqual({ type: 'customer', value: { id: '', name: '', email: '', address: '' } });
    expect(state.noticeText).toBe('Add a customer first, then create an invoice.');
  });

  it('a new invoice with customers opens the invoice dialog for the first one', async () => {
    window.localStorage.setItem('corvane-quillon-preferences', JSON.stringify({ defaultDueDays: 0 }));
    ledgerBridge({ snapshot: snapshot({ customers: [customer, { ...customer, id: 'c2', name: 'Zeta' }] }) });
    const { result } = mountWorkspace();
    await flush();
    act(() => result.current.operations.startNewInvoice());
    const dialog = result.current.state.dialog;
    expect(dialog?.type === 'invoice' && [dialog.value.customer_id, dialog.value.due_on === dialog.value.issued_on]).toEqual(['c1', true]);
  });

  it('a tour returns to its page without clearing it, and gives the focus back to its button', async () => {
    ledgerBridge({ snapshot: snapshot() });
    const launcher = document.createElement('button');
    launcher.id = 'quillon-header-tour';
    document.body.append(launcher);
    const pages = ['Overview', 'Customers', 'Invoices'];
    const { result } = mountWorkspace(true, (index) => pages[index]);
    await flush();
    act(() => {
      result.current.operations.navigate('Customers');
      result.current.setters.setSearchText('apex');
    });
    act(() => result.current.operations.startTour('quillon-header-tour'));
    expect([result.current.state.currentPage, result.current.state.tourStep]).toEqual(['Overview', 0]);
    act(() => result.current.operations.moveTour(2));
    expect([result.current.state.currentPage, result.current.state.tourStep]).toEqual(['Invoices', 2]);
    act(() => result.current.operations.closeTour());
    expect([result.current.state.currentPage, result.current.state.searchText, result.current.state.tourStep]).toEqual(['Customers', 'apex', null]);
    expect(document.activeElement).toBe(launcher);
    launcher.remove();
  });

  it('the theme is applied and kept at mount and on each change', async () => {
    const { result } = mountWorkspace();
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    act(() => result.current.setters.setTheme('dark'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(window.localStorage.getItem('corvane-quillon-theme')).toBe('dark');
  });
});
