// The page's local-storage keys and safe access to them. The page stores these six values and
// nothing else; a storage that refuses (private mode, quota) never breaks a screen.

export const STORAGE_KEYS = {
  theme: 'corvane-quillon-theme',
  loginTheme: 'corvane-quillon-login-theme',
  rememberEmail: 'corvane-quillon-remember-email',
  business: 'corvane-quillon-business',
  workspaceImage: 'corvane-quillon-workspace-image',
  preferences: 'corvane-quillon-preferences',
} as const;

export function readStored(key: string): string {
  try {
    return window.localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A refused write only loses a convenience (a remembered value); the screen goes on.
  }
}

export function removeStored(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // See writeStored.
  }
}
