// Holds the page's whole account state, keeps it fresh, runs every account action and decides
// what fills the window: loading, sign-in, onboarding or the workspace. Nothing is pushed to the
// page; it learns only from its own calls and a one-minute status poll.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { errorText, invokeCommand, isDesktop } from '../lib/ipc';
import { STORAGE_KEYS, writeStored } from '../lib/storage';
import { applyTheme, storedTheme } from '../lib/window';
import type { AccountActionName, AccountView } from '../lib/types';
import { BrandMark } from '../components/BrandMark';
import { OnboardingCard } from '../onboarding/OnboardingCard';
import { AccountContext, PREVIEW_TEXT, previewAccount, type AccountContextValue } from './context';
import { SignInGate } from './SignInGate';

export const STATUS_POLL_MS = 60_000;

function rememberBusiness(view: AccountView) {
  if (view.businessName) writeStored(STORAGE_KEYS.business, view.businessName);
}

export function AccountProvider({ children }: { children?: ReactNode }) {
  const [account, setAccount] = useState<AccountView>(previewAccount);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [accountReady, setAccountReady] = useState(() => !isDesktop());
  const [previewMode, setPreviewMode] = useState(false);
  const [updateNoticeVersion, setUpdateNoticeVersion] = useState<string | null>(null);

  const run = useCallback(async (action: AccountActionName, input: Record<string, unknown> = {}) => {
    if (!isDesktop()) {
      setError(PREVIEW_TEXT);
      return false;
    }
    setBusy(true);
    setError('');
    try {
      const view = await invokeCommand('account_action', { action, input });
      rememberBusiness(view);
      setAccount(view);
      return true;
    } catch (reason) {
      setError(errorText(reason));
      try {
        const view = await invokeCommand('account_action', { action: 'status', input: {} });
        rememberBusiness(view);
        setAccount(view);
      } catch {
        // The failure text is already shown; a failed follow-up changes nothing more.
      }
      return false;
    } finally {
      setBusy(false);
      setAccountReady(true);
    }
  }, []);

  const started = useRef(false);
  useEffect(() => {
    // Once per page load, also under strict mode's double effects.
    if (started.current) return;
    started.current = true;
    if (isDesktop()) void run('status', {});
    applyTheme(storedTheme());
  }, [run]);

  const userId = account.user?.id ?? null;

  useEffect(() => {
    if (!isDesktop() || userId === null || busy) return;
    let active = true;
    const timer = window.setInterval(() => {
      invokeCommand('account_action', { action: 'status', input: {} }).then(
        (view) => {
          if (!active) return;
          rememberBusiness(view);
          setAccount((current) => ({
            ...view,
            // A poll never replaces the message of an action, and keeps config's identity when
            // nothing in it changed, so screens that watch it are not reset.
            message: current.message,
            config: JSON.stringify(view.config) === JSON.stringify(current.config) ? current.config : view.config,
          }));
        },
        () => {
          // A failed poll is silent; the next one follows on time.
        },
      );
    }, STATUS_POLL_MS);
    return () => {
      active = false;
      window.clearInterval(timer);
    };
  }, [userId, busy]);

  const mode = account.mode;
  useEffect(() => {
    if (!isDesktop() || userId === null || mode === 'offline') return;
    let active = true;
    invokeCommand('check_update').then(
      (info) => {
        if (active) setUpdateNoticeVersion(info?.version ?? null);
      },
      () => {
        // The start-up check fails silently.
      },
    );
    return () => {
      active = false;
    };
  }, [userId, mode]);

  const value = useMemo<AccountContextValue>(() => ({ account, busy, error, run }), [account, busy, error, run]);

  let screen: ReactNode;
  if (!accountReady) {
    screen = (
      <div className="auth-loading">
        <BrandMark />
        <p>Opening your Corvane workspace…</p>
      </div>
    );
  } else if (!account.user && !previewMode) {
    screen = <SignInGate onPreview={() => setPreviewMode(true)} />;
  } else if (account.needsOnboarding && !previewMode) {
    screen = <OnboardingCard />;
  } else {
    screen = (
      <>
        {children}
        {updateNoticeVersion && (
          <div role="status" className="quillon-startup-update">
            Corvane Quillon {updateNoticeVersion} is available. Open Settings → Updates to review it.
            <button type="button" aria-label="Dismiss update notice" onClick={() => setUpdateNoticeVersion(null)}>
              ×
            </button>
          </div>
        )}
        {previewMode && (
          <button type="button" className="preview-return secondary button" onClick={() => setPreviewMode(false)}>
            Back to sign in
          </button>
        )}
      </>
    );
  }

  return <AccountContext.Provider value={value}>{screen}</AccountContext.Provider>;
}
