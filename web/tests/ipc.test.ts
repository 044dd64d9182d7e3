import { describe, expect, it, vi } from 'vitest';
import { errorText, invokeCommand, isDesktop } from '../src/ipc';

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
