// The page-wide account state: the view in force, the busy flag, the last failure text and the
// action runner. Read through useAccount below AccountProvider only.

import { createContext, useContext } from 'react';
import type { AccountActionName, AccountView } from '../lib/types';

export type RunAccountAction = (action: AccountActionName, input?: Record<string, unknown>) => Promise<boolean>;

export type AccountContextValue = {
  account: AccountView;
  busy: boolean;
  error: string;
  run: RunAccountAction;
};

export const PREVIEW_TEXT = 'Open the desktop app to connect your account. This preview does not send credentials.';

// The view the page starts with and keeps in a browser preview; the first answer replaces it.
export const previewAccount: AccountView = Object.freeze({
  config: Object.freeze({
    portalUrl: 'https://portal.quillonapp.example/',
    googleClientId: '',
    updatePublicKey:
      'dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODgyMkI1REU4NDQ4MDRGRgpSV1QvQkVpRTNyVWlpS0dlZkVBUE1abkpZYVYrd1NLekJGSGUySk1JT2RoT3RQUC9lYzlDazJpbQo=',
    updateChannel: 'stable',
  }),
  installationId: 'Available in the desktop app',
  user: null,
  canWrite: false,
  message: '',
  businessName: '',
  phone: '',
  country: 'Sri Lanka',
  needsOnboarding: false,
}) as AccountView;

export const AccountContext = createContext<AccountContextValue | null>(null);

export function useAccount(): AccountContextValue {
  const value = useContext(AccountContext);
  if (!value) throw new Error('useAccount is used outside AccountProvider.');
  return value;
}
