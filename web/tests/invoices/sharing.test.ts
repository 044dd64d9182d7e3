import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatMoney } from '../../src/lib/format';
import { defaultPreferences } from '../../src/lib/preferences';
import type { WorkspaceRecord } from '../../src/lib/types';
import {
  emailInvoice,
  emailUrl,
  fillTemplate,
  shareInvoiceWhatsApp,
  sharePlaceholders,
  whatsappShareUrl,
  type ShareContext,
} from '../../src/workspace/invoices/sharing';
import { invoiceRow } from './fixtures';

const business: WorkspaceRecord = { id: 'business', kind: 'business', name: 'Lotus Books', bank_details: 'BOC 123\nColombo' };
const context: ShareContext = {
  invoice: invoiceRow({ number: 'INV-00042', customer_name: 'Ann & Co', total: 10_000, paid: 4_000, due_on: '2027-01-05' }),
  businessDisplayName: 'Lotus',
  businessRecord: business,
};
const values = sharePlaceholders(context);

describe('fillTemplate', () => {
  it.each([
    [
      'every placeholder',
      '{customer_name}|{business_name}|{invoice_number}|{total_amount}|{amount_due}|{due_date}|{bank_details}',
      `Ann & Co|Lotus|INV-00042|${formatMoney(10_000)}|${formatMoney(6_000)}|2027-01-05|BOC 123\nColombo`,
    ],
    ['repeated placeholders', '{invoice_number} {invoice_number}', 'INV-00042 INV-00042'],
    ['unknown braces left alone', '{customer} {Customer_Name} {due_date', '{customer} {Customer_Name} {due_date'],
    ['no placeholder', 'plain', 'plain'],
  ])('%s', (_, template, expected) => {
    expect(fillTemplate(template, values)).toBe(expected);
  });

  it('a value holding a later placeholder is filled again; an earlier one is not', () => {
    const tricky = sharePlaceholders({
      ...context,
      invoice: { ...context.invoice, customer_name: 'X {due_date}' },
      businessDisplayName: 'Y {customer_name}',
    });
    expect(fillTemplate('{customer_name} / {business_name}', tricky)).toBe('X 2027-01-05 / Y {customer_name}');
  });

  it('bank details are empty without a business record', () => {
    expect(fillTemplate('[{bank_details}]', sharePlaceholders({ ...context, businessRecord: undefined }))).toBe('[]');
  });
});

describe('WhatsApp share', () => {
  it('fills the template and encodes it as one component of the text key', () => {
    const url = whatsappShareUrl(context, { whatsappTemplate: 'Hi {customer_name}? 100% & more' });
    expect(url).toBe('https://wa.me/?text=' + 'Hi%20Ann%20%26%20Co%3F%20100%25%20%26%20more');
  });

  it('an empty template falls back to the default message', () => {
    const url = whatsappShareUrl(context, { whatsappTemplate: '' });
    expect(decodeURIComponent(url.slice('https://wa.me/?text='.length))).toBe(
      fillTemplate(defaultPreferences.whatsappTemplate, values),
    );
  });
});

describe('e-mail draft', () => {
  const customers = [{ id: 'cust-1', name: 'Ann & Co', email: 'billing+ann@ann.lk', address: '' }];
  const parts = (url: string) => {
    const match = /^mailto:([^?]*)\?subject=([^&]*)&body=(.*)$/.exec(url)!;
    return { to: match[1], subject: decodeURIComponent(match[2]), body: decodeURIComponent(match[3]) };
  };

  it('leaves the address as stored and encodes subject and body', () => {
    const url = emailUrl(context, customers, { emailSubjectTemplate: 'Re: {invoice_number} & {due_date}', emailBodyTemplate: 'a b' });
    expect(url).toBe('mailto:billing+ann@ann.lk?subject=Re%3A%20INV-00042%20%26%20%7Bdue_date%7D&body=a%20b');
  });

  it('empty templates fall back to the short built-in texts: no due date, no bank details', () => {
    const { subject, body } = parts(emailUrl(context, customers, { emailSubjectTemplate: '', emailBodyTemplate: '' }));
    expect(subject).toBe('Invoice INV-00042 from Lotus');
    expect(body).toBe(
      ['Dear Ann & Co,', '', 'Please find details for invoice INV-00042.', `Total: ${formatMoney(10_000)}`,
        `Balance Due: ${formatMoney(6_000)}`, '', 'Thank you,', 'Lotus'].join('\n'),
    );
  });

  it('the default preference body carries due date and bank details', () => {
    const { body } = parts(emailUrl(context, customers, defaultPreferences));
    expect(body).toContain('Due Date: 2027-01-05');
    expect(body).toContain('BOC 123\nColombo');
  });

  it.each([
    ['a customer without an e-mail', [{ ...customers[0], email: '' }], ''],
    ['a missing customer', [], ''],
    ['an address that would end the address part early', [{ ...customers[0], email: 'a@b.lk?bcc=x@y.lk#z' }], 'a@b.lk%3Fbcc=x@y.lk%23z'],
  ])('%s gives recipient %j', (_, list, to) => {
    expect(parts(emailUrl(context, list, defaultPreferences)).to).toBe(to);
  });
});

describe('opening the links', () => {
  afterEach(() => vi.restoreAllMocks());

  it('opens each in a new window, and nothing without an invoice', () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    shareInvoiceWhatsApp(null, defaultPreferences);
    emailInvoice(null, [], defaultPreferences);
    expect(open).not.toHaveBeenCalled();
    shareInvoiceWhatsApp(context, defaultPreferences);
    emailInvoice(context, [], defaultPreferences);
    expect(open.mock.calls.map((call) => [String(call[0]).split('?')[0], call[1]])).toEqual([
      ['https://wa.me/', '_blank'],
      ['mailto:', '_blank'],
    ]);
  });
});
