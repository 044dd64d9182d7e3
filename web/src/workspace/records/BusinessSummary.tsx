// The Business setup page's card: the one business record as the documents will show it.

import { Building2 } from 'lucide-react';
import { EmptyState } from '../../components/EmptyState';
import type { WorkspaceRecord } from '../../lib/types';
import { textOf } from './recordRules';

export function BusinessSummary({ business }: { business: WorkspaceRecord | undefined }) {
  return (
    <>
      {business ? (
        <div className="business-summary">
          <span className="business-monogram" aria-hidden="true">
            {business.name.slice(0, 2).toUpperCase()}
          </span>
          <div>
            <h3>{business.name}</h3>
            <p className="preserve">{textOf(business, 'address') || 'Add your business address'}</p>
            <p>
              {textOf(business, 'email')} {textOf(business, 'phone')}
            </p>
            <p>{textOf(business, 'tax_number') ? `Tax number: ${textOf(business, 'tax_number')}` : 'Not provided'}</p>
            {textOf(business, 'bank_details') && <p className="preserve">{textOf(business, 'bank_details')}</p>}
            <small>{textOf(business, 'terms') ? `Default terms: ${textOf(business, 'terms')}` : 'No default terms'}</small>
          </div>
        </div>
      ) : (
        <EmptyState
          icon={Building2}
          size={32}
          title="Start with your business identity."
          text="Add your address, contact details and bank information for new invoice drafts."
        />
      )}
      <p className="notice">Business profile details are available when creating new invoices. Existing invoice notes stay as saved.</p>
    </>
  );
}
