// Window handling shared by every screen of the frameless main window: the window actions sent
// to the back end, the test that tells a drag press from a press on a control, and the colour theme.

import { invokeCommand } from './ipc';
import { readStored, STORAGE_KEYS, writeStored } from './storage';
import type { WindowAction } from './types';

export const WINDOW_ACTION_ERROR = 'Could not complete the window action.';

// The answer is ignored; a failure hands the screen its own text to show.
export function sendWindowAction(action: WindowAction, onError: (text: string) => void, failureText = WINDOW_ACTION_ERROR): void {
  invokeCommand('auth_window', { action }).catch(() => onError(failureText));
}

const INTERACTIVE = 'button, input, select, textarea, a, [role="button"]';

// A left-button press on a drag area starts the window system's move loop, unless it lands on
// something the user means to operate.
export function pressStartsDrag(event: { button: number; target: EventTarget | null }): boolean {
  if (event.button !== 0) return false;
  const target = event.target;
  return !(target instanceof Element && target.closest(INTERACTIVE));
}

export type Theme = 'light' | 'dark';

export function storedTheme(...keys: string[]): Theme {
  const stored = [STORAGE_KEYS.theme, ...keys].map(readStored).find((value) => value !== '');
  return stored === 'dark' ? 'dark' : 'light';
}

export function applyTheme(theme: string): void {
  document.documentElement.setAttribute('data-theme', theme === 'dark' ? 'dark' : 'light');
}

// Shows the theme at once and keeps it for the next start.
export function keepTheme(theme: Theme): void {
  writeStored(STORAGE_KEYS.theme, theme);
  applyTheme(theme);
}
