// The full-window card that collects the business details after a sign-in. It sends them with
// complete_onboarding; the gate opens the workspace once the answer no longer needs onboarding.

import { ArrowRight, Check, LogOut, Moon, RefreshCw, Sun } from 'lucide-react';
import { useState, type FormEvent, type MouseEvent } from 'react';
import { useAccount } from '../account/context';
import { AccountAvatar } from '../components/AccountAvatar';
import { BrandMark } from '../components/BrandMark';
import { WindowButtons } from '../components/WindowButtons';
import { invokeCommand, isDesktop } from '../ipc';
import { applyTheme, readStored, STORAGE_KEYS, writeStored, type Theme } from '../storage';
import type { WindowAction } from '../types';
import { businessTypes, initialTypeChoice, OTHER, typeToSend } from './businessType';

export const WINDOW_ACTION_ERROR = 'Could not complete the window action.';

function Required() {
  return <span className="onboarding-required">*</span>;
}

export function OnboardingCard() {
  const { account, busy, error, run } = useAccount();
  const desktop = isDesktop();
  const user = account.user;
  const [businessName, setBusinessName] = useState(() => account.businessName || '');
  const [ownerName, setOwnerName] = useState(() => user?.name || '');
  const [phone, setPhone] = useState(() => account.phone || '');
  const [country, setCountry] = useState(() => account.country || 'Sri Lanka');
  const [typeChoice, setTypeChoice] = useState(() => initialTypeChoice(account.businessType));
  const [address, setAddress] = useState(() => account.address || '');
  const [theme, setTheme] = useState<Theme>(() => (readStored(STORAGE_KEYS.theme) === 'dark' ? 'dark' : 'light'));
  const [windowError, setWindowError] = useState('');

  const typeText = typeToSend(typeChoice);
  const canSubmit = businessName.trim() !== '' && typeChoice.chosen !== '' && !busy;

  function windowAction(action: WindowAction) {
    invokeCommand('auth_window', { action }).catch(() => setWindowError(WINDOW_ACTION_ERROR));
  }

  function topBarPress(event: MouseEvent<HTMLDivElement>) {
    if (!desktop || event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest('button')) return;
    windowAction('drag');
  }

  function toggleOnboardingTheme() {
    const next: Theme = theme === 'light' ? 'dark' : 'light';
    setTheme(next);
    writeStored(STORAGE_KEYS.theme, next);
    applyTheme(next);
  }

  function submitOnboarding(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    const name = businessName.trim();
    if (!name || !typeText || busy) return;
    writeStored(STORAGE_KEYS.business, name);
    void run('complete_onboarding', {
      businessName: name,
      ownerName: ownerName.trim() || user?.name || '',
      phone: phone.trim(),
      country: country.trim() || 'Sri Lanka',
      businessType: typeText,
      address: address.trim(),
    });
  }

  return (
    <div className="onboarding-overlay">
      <div className="onboarding-card" role="dialog" aria-modal="true" aria-labelledby="onboarding-heading">
        {windowError && <p role="alert">{windowError}</p>}
        <div className="onboarding-top-bar" onMouseDown={topBarPress}>
          <BrandMark compact />
          <div className="onboarding-top-actions">
            <button type="button" className="icon-button" aria-label="Change appearance" onClick={toggleOnboardingTheme}>
              {theme === 'light' ? <Moon size={16} /> : <Sun size={16} />}
            </button>
            {desktop && <WindowButtons onAction={windowAction} />}
          </div>
        </div>
        <div className="onboarding-intro">
          <h2 id="onboarding-heading">Welcome to Corvane Quillon</h2>
          <p>Review the registered details below, then start working with this device.</p>
        </div>
        {user?.email && (
          <div className="onboarding-user-strip">
            <div className="onboarding-user-info">
              <AccountAvatar user={user} />
              <span className="muted">Account:</span>
              <strong>{user.email}</strong>
            </div>
            <span className="onboarding-user-badge">
              <Check size={13} /> Connected
            </span>
          </div>
        )}
        <form className="onboarding-form" onSubmit={submitOnboarding}>
          <h3 className="onboarding-section-title">Registered customer details</h3>
          <div className="onboarding-field">
            <label htmlFor="onboarding-business">
              Business / institute <Required />
            </label>
            <input
              id="onboarding-business"
              type="text"
              required
              maxLength={240}
              disabled={busy}
              placeholder="e.g. Ceylon Trading, Apex Motors, Spark Retail"
              value={businessName}
              onChange={(event) => setBusinessName(event.target.value)}
            />
            <p className="onboarding-field-hint">This name will appear on all your invoices, receipts, and quotations.</p>
          </div>
          <div className="onboarding-field">
            <label htmlFor="onboarding-owner">
              Full name <Required />
            </label>
            <input
              id="onboarding-owner"
              type="text"
              required
              maxLength={120}
              disabled={busy}
              placeholder="e.g. Maren Ostwick"
              value={ownerName}
              onChange={(event) => setOwnerName(event.target.value)}
            />
          </div>
          <div className="onboarding-field">
            <label htmlFor="onboarding-email">Registered email</label>
            <input id="onboarding-email" type="email" readOnly value={user?.email ?? ''} />
          </div>
          <div className="onboarding-row">
            <div className="onboarding-field">
              <label htmlFor="onboarding-phone">Contact number</label>
              <input
                id="onboarding-phone"
                type="tel"
                maxLength={30}
                disabled={busy}
                placeholder="Not provided"
                value={phone}
                onChange={(event) => setPhone(event.target.value)}
              />
            </div>
            <div className="onboarding-field">
              <label htmlFor="onboarding-country">Country</label>
              <input
                id="onboarding-country"
                type="text"
                maxLength={80}
                disabled={busy}
                placeholder="Sri Lanka"
                value={country}
                onChange={(event) => setCountry(event.target.value)}
              />
            </div>
          </div>
          <div className="onboarding-row">
            <div className="onboarding-field">
              <label htmlFor="onboarding-type">Business type *</label>
              <select
                id="onboarding-type"
                required
                disabled={busy}
                value={typeChoice.chosen}
                onChange={(event) => setTypeChoice({ ...typeChoice, chosen: event.target.value })}
              >
                <option value="">Select business type</option>
                {businessTypes.map((type) => (
                  <option key={type} value={type}>
                    {type}
                  </option>
                ))}
                <option value={OTHER}>Other — optional custom type</option>
              </select>
              {typeChoice.chosen === OTHER && (
                <>
                  <label htmlFor="onboarding-custom-type">Enter business type</label>
                  <input
                    id="onboarding-custom-type"
                    type="text"
                    maxLength={80}
                    disabled={busy}
                    placeholder="Enter a custom type, or leave as Other"
                    value={typeChoice.custom}
                    onChange={(event) => setTypeChoice({ ...typeChoice, custom: event.target.value })}
                  />
                </>
              )}
            </div>
            <div className="onboarding-field">
              <label htmlFor="onboarding-address">Full address</label>
              <textarea
                id="onboarding-address"
                rows={2}
                maxLength={1000}
                disabled={busy}
                placeholder="Address not provided"
                value={address}
                onChange={(event) => setAddress(event.target.value)}
              />
            </div>
          </div>
          {error && (
            <p className="error" role="alert">
              {error}
            </p>
          )}
          {account.message && (
            <p className="notice" role="status">
              {account.message}
            </p>
          )}
          <div className="onboarding-actions">
            <button type="button" className="text-button danger" disabled={busy} onClick={() => void run('logout', {})}>
              <LogOut size={13} /> Sign in with different account
            </button>
            <button type="submit" className="onboarding-submit-btn" disabled={!canSubmit}>
              {busy ? (
                <>
                  <RefreshCw size={14} className="spin" /> Saving…
                </>
              ) : (
                <>
                  Open workspace <ArrowRight size={15} />
                </>
              )}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
