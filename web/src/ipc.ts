// The one path from the page to the native back end, and the test that tells the desktop program
// from an ordinary browser. Nothing else in the page may touch the bridge object.

import type { CommandName } from './types';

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
export async function invokeCommand<T = unknown>(name: CommandName, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b || typeof b.invoke !== 'function') {
    throw new Error('The desktop bridge is not available.');
  }
  // The bridge's promise is handed on as it is; callers turn a rejection into text with errorText.
  return (await b.invoke(name, args)) as T;
}

// The message text of a failed command, without any change of wording.
export function errorText(reason: unknown): string {
  return messageOf(reason);
}
