// The company section of Settings: edits the account's business details later with
// update_company_details, which also refreshes the business profile used for new documents.

import { useState, type FormEvent } from 'react';
import { useAccount } from '../account/context';
import { businessTypes, initialTypeChoice, OTHER, typeToSend } from './businessType';

type Props = {
  onSaved: (businessName: string) => Promise<void> | void;
  navigate: (page: string) => void;
};

export function CompanyDetailsForm({ onSaved, navigate }: Props) {
  const { account, busy, error, run } = useAccount();
  const user = account.user;
  const [businessName, setBusinessName] = useState(() => account.businessName || '');
  const [ownerName, setOwnerName] = useState(() => user?.name || '');
  const [phone, setPhone] = useState(() => account.phone || '');
  const [country, setCountry] = useState(() => account.country || 'Sri Lanka');
  const [typeChoice, setTypeChoice] = useState(() => initialTypeChoice(account.businessType));
  const [address, setAddress] = useState(() => account.address || '');
  const [companySaved, setCompanySaved] = useState(false);

  const canSubmit = businessName.trim() !== '' && ownerName.trim() !== '' && typeChoice.chosen !== '' && !busy;

  async function submitCompanyDetails(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    const type = typeToSend(typeChoice);
    if (!type) return;
    setCompanySaved(false);
    const name = businessName.trim();
    const saved = await run('update_company_details', {
      businessName: name,
      ownerName: ownerName.trim(),
      phone: phone.trim(),
      country: country.trim(),
      businessType: type,
      address: address.trim(),
    });
    if (!saved) return;
    try {
      await onSaved(name);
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
            <input type="text" required maxLength={120} value={businessName} onChange={(event) => setBusinessName(event.target.value)} />
          </label>
          <label>
            Full name *
            <input type="text" required maxLength={120} value={ownerName} onChange={(event) => setOwnerName(event.target.value)} />
          </label>
          <label>
            Registered email
            <input type="text" readOnly value={user?.email ?? ''} />
            <small>Sign in with this account to keep the email linked to your registration.</small>
          </label>
          <label>
            Contact number
            <input type="tel" maxLength={30} value={phone} onChange={(event) => setPhone(event.target.value)} />
          </label>
          <label>
            Country
            <input type="text" maxLength={80} value={country} onChange={(event) => setCountry(event.target.value)} />
          </label>
          <label>
            Business type *
            <select required value={typeChoice.chosen} onChange={(event) => setTypeChoice({ ...typeChoice, chosen: event.target.value })}>
              <option value="">Select business type</option>
              {businessTypes.map((type) => (
                <option key={type} value={type}>
                  {type}
                </option>
              ))}
              <option value={OTHER}>Other — optional custom type</option>
            </select>
          </label>
          {typeChoice.chosen === OTHER && (
            <label>
              Enter business type
              <input
                type="text"
                maxLength={80}
                placeholder="Enter a custom type, or leave as Other"
                value={typeChoice.custom}
                onChange={(event) => setTypeChoice({ ...typeChoice, custom: event.target.value })}
              />
            </label>
          )}
          <label className="company-full">
            Full address
            <textarea
              rows={3}
              maxLength={1000}
              placeholder="Enter the company address"
              value={address}
              onChange={(event) => setAddress(event.target.value)}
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
