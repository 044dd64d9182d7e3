// The company section of Settings: edits the account's business details later with
// update_company_details, which also refreshes the business profile used for new documents.

import { useState, type FormEvent } from 'react';
import { useAccount } from '../account/context';
import { OTHER } from '../lib/businessKinds';
import { FIELD_LIMITS } from '../lib/fieldLimits';
import { BusinessTypeOptions, companyInput, useCompanyFields } from './companyFields';

type Props = {
  onSaved: (businessName: string) => Promise<void> | void;
  navigate: (page: string) => void;
};

export function CompanyDetailsForm({ onSaved, navigate }: Props) {
  const { account, busy, error, run } = useAccount();
  const user = account.user;
  const [fields, setField] = useCompanyFields(account);
  const { businessName, ownerName, phone, country, typeChoice, address } = fields;
  const [companySaved, setCompanySaved] = useState(false);

  const canSubmit = businessName.trim() !== '' && ownerName.trim() !== '' && typeChoice.chosen !== '' && !busy;

  async function submitCompanyDetails(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    const input = companyInput(fields);
    if (!input.businessType) return;
    setCompanySaved(false);
    const saved = await run('update_company_details', input);
    if (!saved) return;
    try {
      await onSaved(input.businessName);
      setCompanySaved(true);
    } catch {
      // The host reports its own failure; no confirmation is shown.
    }
  }

  return (
    <div className="company-details">
      <p>
        Keep the registered company information for this workspace up to date. Changes also update the business profile used
        for new documents.
      </p>
      <form onSubmit={(event) => void submitCompanyDetails(event)}>
        <div className="company-fields">
          <label>
            Business / institute *
            <input type="text" required maxLength={FIELD_LIMITS.businessName} value={businessName} onChange={(event) => setField('businessName', event.target.value)} />
          </label>
          <label>
            Full name *
            <input type="text" required maxLength={FIELD_LIMITS.personName} value={ownerName} onChange={(event) => setField('ownerName', event.target.value)} />
          </label>
          <label>
            Registered email
            <input type="text" readOnly value={user?.email ?? ''} />
            <small>Sign in with this account to keep the email linked to your registration.</small>
          </label>
          <label>
            Contact number
            <input type="tel" maxLength={FIELD_LIMITS.phone} value={phone} onChange={(event) => setField('phone', event.target.value)} />
          </label>
          <label>
            Country
            <input type="text" maxLength={FIELD_LIMITS.country} value={country} onChange={(event) => setField('country', event.target.value)} />
          </label>
          <label>
            Business type *
            <select required value={typeChoice.chosen} onChange={(event) => setField('typeChoice', { ...typeChoice, chosen: event.target.value })}>
              <BusinessTypeOptions />
            </select>
          </label>
          {typeChoice.chosen === OTHER && (
            <label>
              Enter business type
              <input
                type="text"
                maxLength={FIELD_LIMITS.customBusinessType}
                placeholder="Enter a custom type, or leave as Other"
                value={typeChoice.custom}
                onChange={(event) => setField('typeChoice', { ...typeChoice, custom: event.target.value })}
              />
            </label>
          )}
          <label className="company-full">
            Full address
            <textarea
              rows={3}
              maxLength={FIELD_LIMITS.address}
              placeholder="Enter the company address"
              value={address}
              onChange={(event) => setField('address', event.target.value)}
            />
          </label>
        </div>
        {error && (
          <p role="alert" className="error">
            {error}
          </p>
        )}
        {companySaved && (
          <p role="status" className="notice">
            {account.message || 'Company details saved.'}
          </p>
        )}
        <button type="submit" className="primary button" disabled={!canSubmit}>
          {busy ? 'Saving…' : 'Save company details'}
        </button>
      </form>
      <div className="settings-group">
        <h3>Invoice preferences</h3>
        <p>Set your tax number, payment details, and default terms in Business setup.</p>
        <button type="button" className="secondary button" onClick={() => navigate('Business setup')}>
          Open invoice preferences
        </button>
      </div>
    </div>
  );
}
