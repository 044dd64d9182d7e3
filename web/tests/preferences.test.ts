import { describe, expect, it } from 'vitest';
import { defaultPreferences, loadPreferences, savePreferences } from '../src/lib/preferences';

const KEY = 'corvane-quillon-preferences';

describe('preferences', () => {
  it('has the documented defaults in order', () => {
    expect(Object.keys(defaultPreferences)).toEqual([
      'defaultDueDays', 'invoicePrefix', 'defaultPrintMode', 'defaultTaxRate', 'thermalHeader', 'thermalFooter', 'invoiceLogo',
      'currencySymbol', 'dateFormat', 'numberDecimals', 'defaultLowStockThreshold', 'overdueAlertDays', 'soundEffects',
      'whatsappTemplate', 'emailSubjectTemplate', 'emailBodyTemplate', 'backupReminder', 'includeImagesInBackup',
    ]);
    expect(defaultPreferences.whatsappTemplate.split('\n')).toHaveLength(5);
    expect(defaultPreferences.emailBodyTemplate.split('\n')).toHaveLength(12);
    expect(defaultPreferences.emailBodyTemplate.endsWith('{business_name}')).toBe(true);
  });

  it.each([
    ['no stored key', null, defaultPreferences],
    ['text that is not JSON', '{oops', defaultPreferences],
    ['a JSON number', '5', defaultPreferences],
    ['one stored key', '{"defaultDueDays":30}', { ...defaultPreferences, defaultDueDays: 30 }],
    ['an unknown key', '{"legacyKey":"kept"}', { ...defaultPreferences, legacyKey: 'kept' }],
  ])('loads %s', (_name, stored, expected) => {
    if (stored !== null) window.localStorage.setItem(KEY, stored);
    expect(loadPreferences()).toEqual(expected);
  });

  it('saves the whole record as compact JSON in key order and reads it back', () => {
    const changed = { ...defaultPreferences, defaultDueDays: 7, invoicePrefix: 'Q-' };
    savePreferences(changed);
    const text = window.localStorage.getItem(KEY)!;
    expect(text.startsWith('{"defaultDueDays":7,"invoicePrefix":"Q-","defaultPrintMode":"a4"')).toBe(true);
    expect(text).not.toMatch(/\n|": /);
    expect(loadPreferences()).toEqual(changed);
  });

  it('never hands out the shared default object', () => {
    const loaded = loadPreferences();
    loaded.defaultDueDays = 99;
    expect(defaultPreferences.defaultDueDays).toBe(14);
  });
});
