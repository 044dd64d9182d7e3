// A scripted bridge for component tests: records every call and answers from a handler.

import { vi } from 'vitest';
import type { AccountView } from '../src/types';

export type Call = { name: string; args: Record<string, unknown> };

export function installBridge(handler: (name: string, args: Record<string, unknown>) => unknown | Promise<unknown>) {
  const calls: Call[] = [];
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    calls.push({ name, args: JSON.parse(JSON.stringify(args)) });
    return handler(name, args);
  });
  window.__QUILLON__ = { desktop: true, invoke };
  return { calls, invoke };
}

export function accountView(overrides: Partial<AccountView> = {}): AccountView {
  return {
    config: { portalUrl: 'https://portal.example/', googleClientId: '', updatePublicKey: 'k', updateChannel: 'stable' },
    installationId: 'inst-1',
    user: null,
    canWrite: false,
    message: '',
    businessName: '',
    phone: '',
    country: 'Sri Lanka',
    businessType: '',
    address: '',
    needsOnboarding: false,
    mode: 'online',
    hasLocalPassword: false,
    canResetLocalPassword: false,
    ...overrides,
  };
}

export const signedInUser = { id: 'u-1', name: 'Maren Ostwick', email: 'maren@example.lk', picture: null };

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
