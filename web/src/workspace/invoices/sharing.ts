// Sharing an open invoice: the WhatsApp message and the e-mail draft filled from the templates
// of the preferences, handed to the desktop as outside links (a new-window request).

import { formatMoney } from '../../lib/format';
import type { Preferences } from '../../lib/preferences';
import { defaultPreferences } from '../../lib/preferences';
import type { Customer, InvoiceRow, WorkspaceRecord } from '../../lib/types';
import { balanceOf, businessText } from './invoiceRules';

export const WHATSAPP_SHARE = 'https://wa.me/?text=';

export const FALLBACK_EMAIL_SUBJECT = 'Invoice {invoice_number} from {business_name}';

// Shorter than the default body of the preferences: no due date and no bank details.
export const FALLBACK_EMAIL_BODY = [
  'Dear {customer_name},',
  '',
  'Please find details for invoice {invoice_number}.',
  'Total: {total_amount}',
  'Balance Due: {amount_due}',
  '',
  'Thank you,',
  '{business_name}',
].join('\n');

const SUBJECT_PLACEHOLDERS = ['{invoice_number}', '{business_name}', '{customer_name}'];

export type Placeholders = ReadonlyArray<readonly [string, string]>;

// Placeholder by placeholder in the given order, every occurrence; a value holding a later
// placeholder is filled again by that later step. Other text in braces stays as written.
export function fillTemplate(template: string, placeholders: Placeholders): string {
  let text = template;
  for (const [name, value] of placeholders) text = text.split(name).join(value);
  return text;
}

export type ShareContext = {
  invoice: InvoiceRow;
  businessDisplayName: string;
  businessRecord: WorkspaceRecord | undefined;
};

// The seven placeholders in their filling order.
export function sharePlaceholders({ invoice, businessDisplayName, businessRecord }: ShareContext): Placeholders {
  return [
    ['{customer_name}', invoice.customer_name],
    ['{business_name}', businessDisplayName],
    ['{invoice_number}', invoice.number],
    ['{total_amount}', formatMoney(invoice.total)],
    ['{amount_due}', formatMoney(balanceOf(invoice))],
    ['{due_date}', invoice.due_on],
    ['{bank_details}', businessText(businessRecord, 'bank_details')],
  ];
}

function templateOr(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

export function whatsappShareUrl(context: ShareContext, preferences: Pick<Preferences, 'whatsappTemplate'>): string {
  const template = templateOr(preferences.whatsappTemplate, defaultPreferences.whatsappTemplate);
  return WHATSAPP_SHARE + encodeURIComponent(fillTemplate(template, sharePlaceholders(context)));
}

// The address goes as stored, except the few characters that would end it early or be read as
// an escape: an address holding "?" could otherwise add recipients or replace the body.
function mailtoAddress(address: string): string {
  return address.replace(/[%?#]/g, (c) => encodeURIComponent(c));
}

export function emailUrl(
  context: ShareContext,
  customers: readonly Customer[],
  preferences: Pick<Preferences, 'emailSubjectTemplate' | 'emailBodyTemplate'>,
): string {
  const customer = customers.find((c) => c.id === context.invoice.customer_id);
  const placeholders = sharePlaceholders(context);
  const value = new Map(placeholders);
  // The subject fills three placeholders only, in this order.
  const subjectOrder = SUBJECT_PLACEHOLDERS.map((name) => [name, value.get(name) ?? ''] as const);
  const subject = fillTemplate(templateOr(preferences.emailSubjectTemplate, FALLBACK_EMAIL_SUBJECT), subjectOrder);
  const body = fillTemplate(templateOr(preferences.emailBodyTemplate, FALLBACK_EMAIL_BODY), placeholders);
  return `mailto:${mailtoAddress(customer?.email ?? '')}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

// A new browser window: the desktop program hands it to the user's default handler.
function openOutside(url: string): void {
  window.open(url, '_blank', 'noopener');
}

export function shareInvoiceWhatsApp(context: ShareContext | null, preferences: Preferences): void {
  if (!context) return;
  openOutside(whatsappShareUrl(context, preferences));
}

export function emailInvoice(context: ShareContext | null, customers: readonly Customer[], preferences: Preferences): void {
  if (!context) return;
  openOutside(emailUrl(context, customers, preferences));
}
