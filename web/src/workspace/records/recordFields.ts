// The fields of the record editor for each kind, in the order the form shows them. The name field
// (first for every kind) and the line editor of quotations and templates are drawn by the editor.

import { businessModes, type RecordKind } from '../../lib/records';

export type Option = { value: string; text: string };

export type InputField = {
  key: string;
  label: string;
  control: 'text' | 'number' | 'date' | 'email' | 'textarea';
  required?: boolean;
  wide?: boolean;
  placeholder?: string;
  hint?: string;
  // Shown only while the item is a physical product.
  productOnly?: boolean;
};

export type SelectField = {
  key: string;
  label: string;
  // Fixed options, or the snapshot's customers / the supplier records after the empty choice.
  options: readonly Option[] | 'customers' | 'suppliers';
  empty?: string;
  mark: boolean;
  hint: string;
};

export type Field = InputField | SelectField;

export function isSelect(field: Field): field is SelectField {
  return 'options' in field;
}

export const nameLabels: Record<RecordKind, string> = {
  business: 'Business name',
  quote: 'Quotation title',
  bill: 'Bill number / Ref',
  recurring: 'Template name',
  credit_note: 'Credit note #',
  item: 'Name',
  supplier: 'Name',
};

const same = (values: readonly string[]): Option[] => values.map((value) => ({ value, text: value }));

const contactFields: Field[] = [
  { key: 'email', label: 'Email address', control: 'email', placeholder: 'accounts@example.com', hint: 'Primary contact email' },
  { key: 'phone', label: 'Phone number', control: 'text', placeholder: '+94 7X XXX XXXX', hint: 'Phone or mobile number' },
  { key: 'address', label: 'Business address', control: 'textarea', wide: true, placeholder: 'Street, City, Postal Code…' },
  { key: 'tax_number', label: 'Tax / Registration number', control: 'text', placeholder: 'VAT / SVAT / BRN number', hint: 'Official business tax identification' },
];

export const recordFields: Record<RecordKind, readonly Field[]> = {
  item: [
    { key: 'code', label: 'Item SKU / Barcode (optional)', control: 'text', placeholder: 'e.g. PRD-001 or 794511...', hint: 'Quick search code or scanner barcode' },
    {
      key: 'item_type',
      label: 'Item classification',
      options: [
        { value: 'Product', text: 'Physical Product (tracks inventory)' },
        { value: 'Service', text: 'Service / Labor (no inventory)' },
      ],
      mark: true,
      hint: 'Choose whether this item holds physical inventory.',
    },
    { key: 'unit', label: 'Measurement unit', control: 'text', required: true, placeholder: 'Each, hour, kg, session, pack…', hint: 'Unit displayed on invoice line items' },
    { key: 'price', label: 'Selling price (LKR)', control: 'number', required: true, placeholder: '0.00', hint: 'Base price before tax' },
    { key: 'tax', label: 'Tax rate (%)', control: 'number', required: true, placeholder: '0', hint: 'Default VAT or sales tax percentage' },
    { key: 'stock', label: 'Current stock on hand', control: 'number', placeholder: 'e.g. 50', hint: 'Units currently available in inventory', productOnly: true },
    {
      key: 'low_stock',
      label: 'Low stock alert threshold',
      control: 'number',
      placeholder: 'e.g. 5',
      hint: 'Triggers low-stock warning when quantity falls to or below this',
      productOnly: true,
    },
  ],
  supplier: contactFields,
  business: [
    ...contactFields,
    {
      key: 'business_mode',
      label: 'Business mode',
      options: [{ value: '', text: 'General business' }, ...same(businessModes.map((mode) => mode.name))],
      mark: false,
      hint: 'Sets default unit and classification for new catalog items.',
    },
    {
      key: 'bank_details',
      label: 'Bank & payment details',
      control: 'textarea',
      wide: true,
      placeholder: 'Bank Name:\nAccount Name:\nAccount Number:\nBranch:\nSwift/Branch code:',
    },
    { key: 'terms', label: 'Default payment terms', control: 'textarea', wide: true, placeholder: 'Payment due within 14 days. Thank you for your business.' },
  ],
  quote: [
    { key: 'customer_id', label: 'Customer', options: 'customers', empty: 'Select an existing customer…', mark: true, hint: 'Who is this quotation prepared for?' },
    { key: 'issued_on', label: 'Quotation date', control: 'date', required: true, hint: 'Date estimate is issued' },
    { key: 'due_on', label: 'Valid until (Expiry)', control: 'date', required: true, hint: 'Prices valid until this date' },
  ],
  bill: [
    { key: 'supplier_id', label: 'Supplier / Vendor', options: 'suppliers', empty: 'Select a supplier…', mark: true, hint: 'Vendor or contractor issuing this bill' },
    { key: 'category', label: 'Expense / Bill category', control: 'text', placeholder: 'Supplies, Utilities, Stock, Rent…', hint: 'Grouping for AP expense breakdown' },
    { key: 'issued_on', label: 'Bill date', control: 'date', required: true, hint: 'Date on the vendor invoice' },
    { key: 'due_on', label: 'Payment due date', control: 'date', required: true, hint: 'Deadline for payment' },
    { key: 'amount', label: 'Bill total amount (LKR)', control: 'number', required: true, placeholder: '0.00', hint: 'Total payable to vendor' },
    { key: 'paid_amount', label: 'Amount already paid (LKR)', control: 'number', placeholder: '0.00', hint: 'Leave 0.00 if fully unpaid' },
    { key: 'notes', label: 'Notes / description', control: 'textarea', wide: true, placeholder: 'Purchase order reference, payment terms, or delivery notes…' },
  ],
  recurring: [
    { key: 'customer_id', label: 'Customer', options: 'customers', empty: 'Select recurring customer…', mark: true, hint: 'Client billed on this regular schedule' },
    { key: 'frequency', label: 'Billing frequency', options: same(['Monthly', 'Weekly', 'Quarterly', 'Annually']), mark: true, hint: 'How often this invoice is generated' },
    { key: 'due_on', label: 'Next billing date', control: 'date', required: true, hint: 'First date to generate an invoice' },
  ],
  credit_note: [
    { key: 'customer_id', label: 'Customer', options: 'customers', empty: 'Select customer…', mark: true, hint: 'Customer receiving credit or refund' },
    { key: 'invoice_id', label: 'Original Invoice number (optional)', control: 'text', placeholder: 'e.g. INV-00001', hint: 'Invoice being credited or adjusted' },
    { key: 'issued_on', label: 'Credit date', control: 'date', required: true, hint: 'Date credit note is effective' },
    { key: 'amount', label: 'Credit amount (LKR)', control: 'number', required: true, placeholder: '0.00', hint: 'Amount credited to customer' },
    { key: 'notes', label: 'Reason for credit / refund', control: 'textarea', wide: true, placeholder: 'Damaged items returned, billing correction, discount granted…' },
  ],
};

export function hasLines(kind: RecordKind): boolean {
  return kind === 'quote' || kind === 'recurring';
}

export function hasImage(kind: RecordKind): boolean {
  return kind === 'item' || kind === 'supplier';
}
