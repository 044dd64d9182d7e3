import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AccountProvider, STATUS_POLL_MS } from '../src/account/AccountProvider';
import { PREVIEW_TEXT, useAccount } from '../src/account/context';
import { accountView, deferred, installBridge, signedInUser } from './bridge';
import type { AccountView } from '../src/lib/types';

function Probe() {
  const { account, error, run } = useAccount();
  return (
    <div>
      <p data-testid="workspace">workspace of {account.user?.email}</p>
      <p data-testid="message">{account.message}</p>
      <p data-testid="error">{error}</p>
      <p data-testid="config-identity">{String((window as unknown as { __configs: Set<unknown> }).__configs?.add(account.config).size)}</p>
      <button onClick={() => void run('logout')}>logout</button>
    </div>
  );
}

const flush = () => act(async () => {
  await Promise.resolve();
  await Promise.resolve();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('AccountProvider gate', () => {
  it('shows the loading screen until the first status answers, then the sign-in screen', async () => {
    const status = deferred<AccountView>();
    const { calls } = installBridge({ account_action: () => status.promise });
    render(<AccountProvider><Probe /></AccountProvider>);
    expect(screen.getByText('Opening your Corvane workspace…')).toBeTruthy();
    expect(calls).toEqual([{ name: 'account_action', args: { action: 'status', input: {} } }]);
    await act(async () => status.resolve(accountView()));
    expect(screen.getByRole('heading', { name: 'Welcome back.' })).toBeTruthy();
  });

  it('opens the sign-in screen with the failure text when the first status fails', async () => {
    installBridge({ account_action: () => Promise.reject('Account service unavailable.') });
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Account service unavailable.');
    expect(screen.getByRole('heading', { name: 'Welcome back.' })).toBeTruthy();
  });

  it('routes to onboarding and then to the workspace as the answers say', async () => {
    let view = accountView({ user: signedInUser, needsOnboarding: true, businessName: 'Ceylon Trading' });
    installBridge({ account_action: () => view, check_update: () => ({ currentVersion: '1.0.0', version: null }) });
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(window.localStorage.getItem('corvane-quillon-business')).toBe('Ceylon Trading');
    view = accountView({ user: signedInUser, needsOnboarding: false, businessName: '' });
    fireEvent.click(screen.getByRole('button', { name: /Sign in with different account/ }));
    await flush();
    expect(screen.getByTestId('workspace').textContent).toBe('workspace of maren@example.lk');
    // An empty business name leaves the stored one alone.
    expect(window.localStorage.getItem('corvane-quillon-business')).toBe('Ceylon Trading');
  });

  it('after a failed action shows its text and takes the status answer', async () => {
    const { calls } = installBridge({
      check_update: () => ({ currentVersion: '1.0.0', version: null }),
      account_action: ({ action }) =>
        action === 'logout'
          ? Promise.reject('Could not clear the remembered session.')
          : accountView({ user: signedInUser, message: action === 'status' ? '' : 'x' }),
    });
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    fireEvent.click(screen.getByText('logout'));
    await flush();
    await flush();
    expect(screen.getByTestId('error').textContent).toBe('Could not clear the remembered session.');
    expect(calls.filter((c) => c.name === 'account_action').map((c) => c.args.action)).toEqual(['status', 'logout', 'status']);
  });

  it('shows the update notice for a newer release and dismisses it; offline accounts are not checked', async () => {
    let mode = 'online';
    const { calls } = installBridge({
      check_update: () => ({ currentVersion: '1.0.0', version: '1.2.0', notes: null }),
      account_action: () => accountView({ user: signedInUser, mode }),
    });
    const { unmount } = render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    await flush();
    const notice = screen.getByRole('status');
    expect(notice.textContent).toContain('Corvane Quillon 1.2.0 is available. Open Settings → Updates to review it.');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss update notice' }));
    expect(screen.queryByRole('status')).toBeNull();
    unmount();

    mode = 'offline';
    calls.length = 0;
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    await flush();
    expect(calls.map((c) => c.name)).toEqual(['account_action']);
  });

  it('polls the status every minute, keeping the message and an unchanged config object', async () => {
    vi.useFakeTimers();
    (window as unknown as { __configs: Set<unknown> }).__configs = new Set();
    let pollView = accountView({ user: signedInUser, message: '' });
    const { calls } = installBridge({
      check_update: () => ({ currentVersion: '1.0.0', version: null }),
      account_action: ({ action }) =>
        action === 'status' && calls.length > 2 ? pollView : accountView({ user: signedInUser, message: 'Local workspace opened.' }),
    });
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    expect(screen.getByTestId('message').textContent).toBe('Local workspace opened.');
    const before = calls.length;
    await act(async () => {
      vi.advanceTimersByTime(STATUS_POLL_MS - 1);
    });
    expect(calls.length).toBe(before);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    await flush();
    expect(calls.length).toBe(before + 1);
    expect(screen.getByTestId('message').textContent).toBe('Local workspace opened.');
    expect(screen.getByTestId('config-identity').textContent).toBe('1');
    // A changed config replaces the object.
    pollView = accountView({ user: signedInUser, config: { ...pollView.config, updateChannel: 'beta' } });
    await act(async () => {
      vi.advanceTimersByTime(STATUS_POLL_MS);
    });
    await flush();
    expect(screen.getByTestId('config-identity').textContent).toBe('2');
  });

  it('sends no poll while an action runs and polls again a minute after it ends', async () => {
    vi.useFakeTimers();
    const logout = deferred<AccountView>();
    const { calls } = installBridge({
      check_update: () => ({ currentVersion: '1.0.0', version: null }),
      account_action: ({ action }) => (action === 'logout' ? logout.promise : accountView({ user: signedInUser })),
    });
    render(<AccountProvider><Probe /></AccountProvider>);
    await flush();
    fireEvent.click(screen.getByText('logout'));
    const statusCalls = () => calls.filter((c) => c.name === 'account_action' && c.args.action === 'status').length;
    const before = statusCalls();
    await act(async () => {
      vi.advanceTimersByTime(3 * STATUS_POLL_MS);
    });
    expect(statusCalls()).toBe(before);
    await act(async () => logout.resolve(accountView({ user: signedInUser })));
    await act(async () => {
      vi.advanceTimersByTime(STATUS_POLL_MS - 1);
    });
    expect(statusCalls()).toBe(before);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(statusCalls()).toBe(before + 1);
  });

  it('in a browser preview sends nothing and answers every action with the preview text', async () => {
    render(<AccountProvider><Probe /></AccountProvider>);
    expect(screen.getByRole('heading', { name: 'Welcome back.' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Email address'), { target: { value: 'a@b.lk' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    fireEvent.submit(screen.getByLabelText('Email address').closest('form')!);
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(PREVIEW_TEXT);
    fireEvent.click(screen.getByRole('button', { name: /Explore the read-only preview/ }));
    expect(screen.getByTestId('workspace')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(screen.getByRole('heading', { name: 'Welcome back.' })).toBeTruthy();
  });
});
