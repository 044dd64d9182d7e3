// The preferences record kept on this device, its defaults, and how it is read and written.
// Reading never fails; writing passes a storage refusal on to the caller.

import { STORAGE_KEYS } from './storage';

export type Preferences = {
  defaultDueDays: number;
  invoicePrefix: string;
  defaultPrintMode: 'a4' | 'thermal';
  defaultTaxRate: string;
  thermalHeader: string;
  thermalFooter: string;
  invoiceLogo: string;
  currencySymbol: string;
  dateFormat: string;
  numberDecimals: boolean;
  defaultLowStockThreshold: number;
  overdueAlertDays: number;
  soundEffects: boolean;
  whatsappTemplate: string;
  emailSubjectTemplate: string;
  emailBodyTemplate: string;
  backupReminder: 'weekly' | 'monthly' | 'never';
  includeImagesInBackup: boolean;
  [key: string]: unknown;
};

export const defaultPreferences: Readonly<Preferences> = Object.freeze({
  defaultDueDays: 14,
  invoicePrefix: 'INV-',
  defaultPrintMode: 'a4',
  defaultTaxRate: '0',
  thermalHeader: '',
  thermalFooter: '*** THANK YOU FOR YOUR BUSINESS ***',
  invoiceLogo: '',
  currencySymbol: 'LKR',
  dateFormat: 'YYYY-MM-DD',
  numberDecimals: true,
  defaultLowStockThreshold: 5,
  overdueAlertDays: 1,
  soundEffects: false,
  whatsappTemplate: [
    'Hello {customer_name},',
    'Your balance due with {business_name} for invoice {invoice_number} is {amount_due}.',
    'Payment details:',
    '{bank_details}',
    'Thank you!',
  ].join('\n'),
  emailSubjectTemplate: 'Invoice {invoice_number} from {business_name}',
  emailBodyTemplate: [
    'Dear {customer_name},',
    '',
    'Please find details for invoice {invoice_number}.',
    'Total: {total_amount}',
    'Balance Due: {amount_due}',
    'Due Date: {due_date}',
    '',
    'Bank Payment Details:',
    '{bank_details}',
    '',
    'Thank you,',
    '{business_name}',
  ].join('\n'),
  backupReminder: 'weekly',
  includeImagesInBackup: true,
});

export function loadPreferences(): Preferences {
  try {
    const text = window.localStorage.getItem(STORAGE_KEYS.preferences);
    if (text === null) return { ...defaultPreferences };
    const stored: unknown = JSON.parse(text);
    if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return { ...defaultPreferences };
    return { ...defaultPreferences, ...(stored as Record<string, unknown>) } as Preferences;
  } catch {
    return { ...defaultPreferences };
  }
}

export function savePreferences(preferences: Preferences): void {
  window.localStorage.setItem(STORAGE_KEYS.preferences, JSON.stringify(preferences));
}
