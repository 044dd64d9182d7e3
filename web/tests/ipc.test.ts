import { describe, expect, it, vi } from 'vitest';
import { errorText, invokeCommand, isDesktop } from '../src/lib/ipc';

describe('isDesktop', () => {
  it('is read at each use, not cached', () => {
    expect(isDesktop()).toBe(false);
    window.__QUILLON__ = { desktop: true, invoke: vi.fn() };
    expect(isDesktop()).toBe(true);
    window.__QUILLON__ = { invoke: vi.fn() };
    expect(isDesktop()).toBe(false);
  });
});

describe('invokeCommand', () => {
  it('sends the name and the argument object unchanged, an empty object by default', async () => {
    const invoke = vi.fn().mockResolvedValue({ ok: 1 });
    window.__QUILLON__ = { desktop: true, invoke };
    await expect(invokeCommand('mutate', { mutation: { kind: 'IssueInvoice', id: 'a' } })).resolves.toEqual({ ok: 1 });
    await invokeCommand('get_snapshot');
    expect(invoke.mock.calls).toEqual([
      ['mutate', { mutation: { kind: 'IssueInvoice', id: 'a' } }],
      ['get_snapshot', {}],
    ]);
  });

  it('rejects with the back end message text unchanged', async () => {
    window.__QUILLON__ = { desktop: true, invoke: vi.fn().mockRejectedValue('Sign in to open this workspace.') };
    const failure = await invokeCommand('get_snapshot').catch((reason) => errorText(reason));
    expect(failure).toBe('Sign in to open this workspace.');
  });

  it('rejects, never throws, when there is no bridge', async () => {
    let promise: Promise<unknown> | undefined;
    expect(() => {
      promise = invokeCommand('get_snapshot');
    }).not.toThrow();
    await expect(promise).rejects.toBeInstanceOf(Error);
  });
});

describe('the command table', () => {
  it('makes a wrong argument or a wrong answer a type error', async () => {
    window.__QUILLON__ = { desktop: true, invoke: vi.fn().mockResolvedValue(null) };
    // @ts-expect-error mutate takes a mutation, not a record
    await invokeCommand('mutate', { record: { id: '', kind: 'item', name: 'x' }, convert: false });
    // @ts-expect-error the window knows four actions
    await invokeCommand('auth_window', { action: 'fly' });
    // @ts-expect-error a mutation's kind names one of the seven changes
    await invokeCommand('mutate', { mutation: { kind: 'DeleteInvoice', id: 'a' } });
    // @ts-expect-error workspace_save needs the record to save
    await invokeCommand('workspace_save');
    const snapshot = await invokeCommand('get_snapshot');
    // @ts-expect-error a snapshot has no records list
    void snapshot?.records;
  });
});
