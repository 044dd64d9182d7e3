// The full-window card that collects the business details after a sign-in. It sends them with
// complete_onboarding; the gate opens the workspace once the answer no longer needs onboarding.

import { ArrowRight, Check, LogOut, Moon, RefreshCw, Sun } from 'lucide-react';
import { useState, type FormEvent, type MouseEvent } from 'react';
import { useAccount } from '../account/context';
import { AccountAvatar } from '../components/AccountAvatar';
import { BrandMark } from '../components/BrandMark';
import { WindowButtons } from '../components/WindowButtons';
import { OTHER } from '../lib/businessKinds';
import { FIELD_LIMITS } from '../lib/fieldLimits';
import { isDesktop } from '../lib/ipc';
import { STORAGE_KEYS, writeStored } from '../lib/storage';
import type { WindowAction } from '../lib/types';
import { keepTheme, pressStartsDrag, sendWindowAction, storedTheme, type Theme } from '../lib/window';
import { BusinessTypeOptions, companyInput, useCompanyFields } from './companyFields';

function Required() {
  return <span className="onboarding-required">*</span>;
}

export function OnboardingCard() {
  const { account, busy, error, run } = useAccount();
  const desktop = isDesktop();
  const user = account.user;
  const [fields, setField] = useCompanyFields(account);
  const { businessName, ownerName, phone, country, typeChoice, address } = fields;
  const [theme, setTheme] = useState<Theme>(() => storedTheme());
  const [windowError, setWindowError] = useState('');

  const canSubmit = businessName.trim() !== '' && typeChoice.chosen !== '' && !busy;

  function windowAction(action: WindowAction) {
    sendWindowAction(action, setWindowError);
  }

  function topBarPress(event: MouseEvent<HTMLDivElement>) {
    if (desktop && pressStartsDrag(event)) windowAction('drag');
  }

  function toggleOnboardingTheme() {
    const next: Theme = theme === 'light' ? 'dark' : 'light';
    setTheme(next);
    keepTheme(next);
  }

  function submitOnboarding(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    const input = companyInput(fields);
    if (!input.businessName || !input.businessType || busy) return;
    writeStored(STORAGE_KEYS.business, input.businessName);
    void run('complete_onboarding', {
      ...input,
      ownerName: input.ownerName || user?.name || '',
      country: input.country || 'Sri Lanka',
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
              maxLength={FIELD_LIMITS.onboardingBusinessName}
              disabled={busy}
              placeholder="e.g. Ceylon Trading, Apex Motors, Spark Retail"
              value={businessName}
              onChange={(event) => setField('businessName', event.target.value)}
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
              maxLength={FIELD_LIMITS.personName}
              disabled={busy}
              placeholder="e.g. Maren Ostwick"
              value={ownerName}
              onChange={(event) => setField('ownerName', event.target.value)}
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
                maxLength={FIELD_LIMITS.phone}
                disabled={busy}
                placeholder="Not provided"
                value={phone}
                onChange={(event) => setField('phone', event.target.value)}
              />
            </div>
            <div className="onboarding-field">
              <label htmlFor="onboarding-country">Country</label>
              <input
                id="onboarding-country"
                type="text"
                maxLength={FIELD_LIMITS.country}
                disabled={busy}
                placeholder="Sri Lanka"
                value={country}
                onChange={(event) => setField('country', event.target.value)}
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
                onChange={(event) => setField('typeChoice', { ...typeChoice, chosen: event.target.value })}
              >
                <BusinessTypeOptions />
              </select>
              {typeChoice.chosen === OTHER && (
                <>
                  <label htmlFor="onboarding-custom-type">Enter business type</label>
                  <input
                    id="onboarding-custom-type"
                    type="text"
                    maxLength={FIELD_LIMITS.customBusinessType}
                    disabled={busy}
                    placeholder="Enter a custom type, or leave as Other"
                    value={typeChoice.custom}
                    onChange={(event) => setField('typeChoice', { ...typeChoice, custom: event.target.value })}
                  />
                </>
              )}
            </div>
            <div className="onboarding-field">
              <label htmlFor="onboarding-address">Full address</label>
              <textarea
                id="onboarding-address"
                rows={2}
                maxLength={FIELD_LIMITS.address}
                disabled={busy}
                placeholder="Address not provided"
                value={address}
                onChange={(event) => setField('address', event.target.value)}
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
