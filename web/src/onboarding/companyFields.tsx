// The six business details that onboarding and the company form both edit: their state, filled
// once from the account view, the business-type choice, and the trimmed input sent back.

import { useState } from 'react';
import { businessTypes, initialTypeChoice, OTHER, typeToSend, type TypeChoice } from '../lib/businessKinds';
import type { AccountView } from '../lib/types';

export type CompanyFields = {
  businessName: string;
  ownerName: string;
  phone: string;
  country: string;
  typeChoice: TypeChoice;
  address: string;
};

export function initialCompanyFields(account: AccountView): CompanyFields {
  return {
    businessName: account.businessName || '',
    ownerName: account.user?.name || '',
    phone: account.phone || '',
    country: account.country || 'Sri Lanka',
    typeChoice: initialTypeChoice(account.businessType),
    address: account.address || '',
  };
}

// Filled once when the form is created; later changes of the account view do not refill it.
export function useCompanyFields(account: AccountView) {
  const [fields, setFields] = useState(() => initialCompanyFields(account));
  function setField<K extends keyof CompanyFields>(key: K, value: CompanyFields[K]) {
    setFields((current) => ({ ...current, [key]: value }));
  }
  return [fields, setField] as const;
}

// The six texts of complete_onboarding and update_company_details, each trimmed.
export function companyInput(fields: CompanyFields) {
  return {
    businessName: fields.businessName.trim(),
    ownerName: fields.ownerName.trim(),
    phone: fields.phone.trim(),
    country: fields.country.trim(),
    businessType: typeToSend(fields.typeChoice),
    address: fields.address.trim(),
  };
}

export function BusinessTypeOptions() {
  return (
    <>
      <option value="">Select business type</option>
      {businessTypes.map((type) => (
        <option key={type} value={type}>
          {type}
        </option>
      ))}
      <option value={OTHER}>Other — optional custom type</option>
    </>
  );
}
