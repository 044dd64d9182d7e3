// A scripted bridge for component tests: records every call and answers from one handler per
// command, typed by the page's command table, so a test cannot answer a command with the wrong
// shape. A command without a handler is refused as the window shell refuses an unknown one.

import { vi } from 'vitest';
import type { CommandAnswer, CommandArgs, CommandName } from '../src/lib/ipc';
import type { AccountView } from '../src/lib/types';

export type Call = { [N in CommandName]: { name: N; args: CommandArgs<N> } }[CommandName];

export type BridgeAnswers = {
  [N in CommandName]?: (args: CommandArgs<N>) => CommandAnswer<N> | Promise<CommandAnswer<N>>;
};

export function installBridge(answers: BridgeAnswers) {
  const calls: Call[] = [];
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    calls.push({ name, args: JSON.parse(JSON.stringify(args)) } as Call);
    const answer = answers[name as CommandName] as ((args: unknown) => unknown) | undefined;
    if (!answer) throw `Command ${name} not found`;
    return answer(args);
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
