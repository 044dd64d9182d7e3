// The one path from the page to the native back end, and the test that tells the desktop program
// from an ordinary browser. Nothing else in the page may touch the bridge object.

import type {
  AccountActionName,
  AccountView,
  Mutation,
  Snapshot,
  UpdateInfo,
  WindowAction,
  WorkspaceRecord,
} from './types';

// The eight commands of the back end: the arguments each takes and what it answers.
export type Commands = {
  get_snapshot: { args: Record<string, never>; answer: Snapshot };
  workspace_data: { args: Record<string, never>; answer: WorkspaceRecord[] };
  workspace_save: { args: { record: WorkspaceRecord; convert: boolean }; answer: string };
  mutate: { args: { mutation: Mutation }; answer: string };
  account_action: { args: { action: AccountActionName; input: Record<string, unknown> }; answer: AccountView };
  check_update: { args: Record<string, never>; answer: UpdateInfo };
  install_update: { args: { version: string }; answer: null };
  auth_window: { args: { action: WindowAction }; answer: null };
};

export type CommandName = keyof Commands;
export type CommandArgs<N extends CommandName> = Commands[N]['args'];
export type CommandAnswer<N extends CommandName> = Commands[N]['answer'];

// Commands that take no arguments may be called without an argument object.
type ArgsParam<N extends CommandName> = Record<string, never> extends CommandArgs<N> ? [args?: CommandArgs<N>] : [args: CommandArgs<N>];

// What the window shell injects before the page's own script runs: `desktop` is the flag that
// announces the desktop program, `invoke` resolves with the command's JSON answer or rejects with
// the back end's message text.
export type QuillonBridge = {
  desktop?: boolean;
  invoke?: (name: string, args: Record<string, unknown>) => Promise<unknown>;
};

declare global {
  interface Window {
    __QUILLON__?: QuillonBridge;
  }
}

function bridge(): QuillonBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__QUILLON__;
}

// Read at each use: the flag may be set after this module has loaded.
export function isDesktop(): boolean {
  const b = bridge();
  return !!b && b.desktop === true && typeof b.invoke === 'function';
}

function messageOf(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === 'object' && 'message' in reason) return String((reason as { message: unknown }).message);
  return String(reason);
}

// Always asynchronous: a missing bridge shows up as a rejection, never as a throw at the call.
export async function invokeCommand<N extends CommandName>(name: N, ...[args]: ArgsParam<N>): Promise<CommandAnswer<N>> {
  const b = bridge();
  if (!b || typeof b.invoke !== 'function') {
    throw new Error('The desktop bridge is not available.');
  }
  // The bridge's promise is handed on as it is; callers turn a rejection into text with errorText.
  // The answer is the back end's JSON for this command, as the table above describes it.
  return (await b.invoke(name, args ?? {})) as CommandAnswer<N>;
}

// The message text of a failed command, without any change of wording.
export function errorText(reason: unknown): string {
  return messageOf(reason);
}
