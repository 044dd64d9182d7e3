// The preferences section: five tabs over one draft of the record kept on this device. The
// heading's button saves at once; the form's own button lets the web view check the shown tab's
// controls first. Every save or reset reaches the workspace at once through onUpdated.

import { Bell, CircleCheck, Database, FileText, Globe, Image, MessageSquare, RotateCcw, Save, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState, type ChangeEvent, type FormEvent, type ReactNode } from 'react';
import { ImagePicker } from '../../components/ImagePicker';
import { defaultPreferences, loadPreferences, savePreferences, type Preferences } from '../../lib/preferences';
import { heldNumber, numberMinimum, withValue, yesNoValue, yesNoWord, type YesNoKey } from './preferenceValues';

type TabId = 'invoicing' | 'regional' | 'alerts' | 'templates' | 'backup';

const tabs: readonly { id: TabId; label: string; icon: LucideIcon }[] = [
  { id: 'invoicing', label: 'Invoicing & Receipts', icon: FileText },
  { id: 'regional', label: 'Localization & Currency', icon: Globe },
  { id: 'alerts', label: 'Alerts & Inventory', icon: Bell },
  { id: 'templates', label: 'WhatsApp & Email Templates', icon: MessageSquare },
  { id: 'backup', label: 'Backup Schedule', icon: Database },
];

export const RESET_QUESTION = 'Reset all custom preferences to standard defaults?';
export const SAVED_NOTICE = 'Preferences successfully saved to this workstation!';
const NOTICE_MS = 3000;

const placeholders = ['{customer_name}', '{business_name}', '{invoice_number}', '{total_amount}', '{amount_due}', '{due_date}', '{bank_details}'];

type Option = readonly [value: string, text: string];

function Field({ label, hint, full, children }: { label: string; hint?: string; full?: boolean; children: ReactNode }) {
  return (
    <div className={full ? 'preferences-field full' : 'preferences-field'}>
      <label>
        <span className="field-label-text">{label}</span>
        {children}
      </label>
      {hint && <span className="field-hint-text">{hint}</span>}
    </div>
  );
}

export function PreferencesPanel({ onUpdated }: { onUpdated?: (preferences: Preferences) => void }) {
  const [draftPreferences, setDraft] = useState<Preferences>(loadPreferences);
  const [activeTab, setActiveTab] = useState<TabId>('invoicing');
  const [savedNotice, setSavedNotice] = useState(false);
  const noticeTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => () => clearTimeout(noticeTimer.current), []);

  function set(key: string, value: unknown) {
    setDraft((draft) => withValue(draft, key, value));
  }

  function store(record: Preferences) {
    try {
      savePreferences(record);
    } catch {
      // A refused write stops here: no notice, no callback, the record stored before stays in force.
      return;
    }
    setSavedNotice(true);
    onUpdated?.(record);
    clearTimeout(noticeTimer.current);
    noticeTimer.current = setTimeout(() => setSavedNotice(false), NOTICE_MS);
  }

  function submitPreferences(event?: FormEvent) {
    event?.preventDefault();
    store(draftPreferences);
  }

  function resetPreferences() {
    if (!window.confirm(RESET_QUESTION)) return;
    const defaults = { ...defaultPreferences };
    setDraft(defaults);
    store(defaults);
  }

  const text = (key: keyof Preferences) => String(draftPreferences[key] ?? '');
  const onText = (key: string) => (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement>) => set(key, event.target.value);

  function select(key: string, options: readonly Option[], value: string, onChange: (value: string) => void) {
    return (
      <select value={value} onChange={(event) => onChange(event.target.value)} name={key}>
        {options.map(([optionValue, optionText]) => (
          <option key={optionValue} value={optionValue}>
            {optionText}
          </option>
        ))}
      </select>
    );
  }

  function yesNo(key: YesNoKey, options: readonly Option[]) {
    return select(key, options, yesNoWord(key, draftPreferences[key]), (word) => set(key, yesNoValue(key, word)));
  }

  function heldNumberField(key: keyof typeof numberMinimum, maximum: number) {
    const minimum = numberMinimum[key];
    return (
      <input
        type="number"
        name={key}
        min={minimum}
        max={maximum}
        value={text(key)}
        onChange={(event) => set(key, heldNumber(event.target.value, minimum))}
      />
    );
  }

  let fields: ReactNode;
  if (activeTab === 'invoicing') {
    fields = (
      <>
        <Field label="Default Invoice Payment Term" hint="Automatically calculates invoice due date on new drafts">
          {select(
            'defaultDueDays',
            [
              ['0', 'Due Immediately (Same day)'],
              ['7', 'Net 7 Days'],
              ['14', 'Net 14 Days (Standard)'],
              ['30', 'Net 30 Days (End of month)'],
            ],
            text('defaultDueDays'),
            (value) => set('defaultDueDays', Number(value)),
          )}
        </Field>
        <Field label="Invoice Number Prefix" hint="Prefix used for display and generated invoice references">
          <input type="text" name="invoicePrefix" maxLength={15} placeholder="e.g. INV- or BILL-" value={text('invoicePrefix')} onChange={onText('invoicePrefix')} />
        </Field>
        <Field label="Default Print Format" hint="Default print layout when opening an issued invoice">
          {select(
            'defaultPrintMode',
            [
              ['a4', 'Standard A4 Invoice (Full sheet)'],
              ['thermal', 'Thermal POS Receipt (80mm/58mm roll)'],
            ],
            text('defaultPrintMode'),
            (value) => set('defaultPrintMode', value),
          )}
        </Field>
        <Field label="Default Tax Rate (%)" hint="Pre-filled tax percentage on new line items">
          <input type="number" name="defaultTaxRate" min={0} max={100} step={0.01} placeholder="0" value={text('defaultTaxRate')} onChange={onText('defaultTaxRate')} />
        </Field>
        <div className="full preferences-logo">
          <div className="preferences-logo-head">
            <Image size={18} />
            <strong>Custom Business Invoice Logo</strong>
          </div>
          <p>
            Upload your company or brand logo. When provided, it replaces the default emblem at the top of your printed A4 invoices
            and thermal receipts.
          </p>
          <ImagePicker value={text('invoiceLogo')} name="Invoice Logo" onChange={(value) => set('invoiceLogo', value)} />
        </div>
        <Field label="Thermal POS Header Greeting (Optional)" hint="Printed at the top of counter thermal receipts" full>
          <input type="text" name="thermalHeader" maxLength={100} placeholder="e.g. WELCOME TO OUR STORE" value={text('thermalHeader')} onChange={onText('thermalHeader')} />
        </Field>
        <Field label="Thermal POS Footer & Return Policy" hint="Printed at the bottom of thermal receipts" full>
          <textarea
            rows={2}
            name="thermalFooter"
            maxLength={250}
            placeholder="e.g. *** THANK YOU FOR YOUR BUSINESS ***"
            value={text('thermalFooter')}
            onChange={onText('thermalFooter')}
          />
        </Field>
      </>
    );
  } else if (activeTab === 'regional') {
    fields = (
      <>
        <Field label="Currency Symbol / Display" hint="Currency tag shown across totals and reports">
          {select(
            'currencySymbol',
            [
              ['LKR', 'LKR (Sri Lankan Rupee - Standard)'],
              ['Rs.', 'Rs. (Rupees)'],
              ['₨', '₨ (Rupee Sign)'],
              ['$', '$ (Dollar)'],
              ['€', '€ (Euro)'],
              ['£', '£ (Pound)'],
              ['AED', 'AED (Dirham)'],
            ],
            text('currencySymbol'),
            (value) => set('currencySymbol', value),
          )}
        </Field>
        <Field label="Date Presentation Format" hint="Format used for displaying dates in lists and tables">
          {select(
            'dateFormat',
            [
              ['YYYY-MM-DD', 'YYYY-MM-DD (ISO standard)'],
              ['DD/MM/YYYY', 'DD/MM/YYYY (UK / Sri Lanka)'],
              ['MM/DD/YYYY', 'MM/DD/YYYY (US)'],
            ],
            text('dateFormat'),
            (value) => set('dateFormat', value),
          )}
        </Field>
        <Field label="Decimal Cents Precision" hint="Whether decimals are displayed in overview widgets">
          {yesNo('numberDecimals', [
            ['cents', 'Include cents (e.g. LKR 1,500.50)'],
            ['round', 'Round to whole currency (e.g. LKR 1,501)'],
          ])}
        </Field>
      </>
    );
  } else if (activeTab === 'alerts') {
    fields = (
      <>
        <Field label="Default Low Stock Alert Threshold" hint="Items at or below this quantity display an orange alert">
          {heldNumberField('defaultLowStockThreshold', 1000)}
        </Field>
        <Field label="Overdue Invoice Notice (Days past due)" hint="Grace period in days before invoices flag as overdue">
          {heldNumberField('overdueAlertDays', 90)}
        </Field>
        <Field label="Sound Effects & Action Cues" hint="Auditory feedback on successfully saving entries">
          {yesNo('soundEffects', [
            ['off', 'Off (Silent operation)'],
            ['on', 'On (Audio cues for save and payment)'],
          ])}
        </Field>
      </>
    );
  } else if (activeTab === 'templates') {
    fields = (
      <>
        <div className="full notice preferences-placeholders">
          <strong>Available Placeholder Variables:</strong>
          <br />
          {placeholders.map((name, index) => (
            <span key={name}>
              {index > 0 && ', '}
              <code>{name}</code>
            </span>
          ))}
        </div>
        <Field label="WhatsApp 1-Click Message Template" hint="Pre-filled text when clicking WhatsApp on an issued invoice" full>
          <textarea rows={4} name="whatsappTemplate" value={text('whatsappTemplate')} onChange={onText('whatsappTemplate')} />
        </Field>
        <Field label="Email Subject Line" hint="Subject line generated for default mail client" full>
          <input type="text" name="emailSubjectTemplate" value={text('emailSubjectTemplate')} onChange={onText('emailSubjectTemplate')} />
        </Field>
        <Field label="Email Message Body" hint="Pre-filled email body with invoice breakdown" full>
          <textarea rows={5} name="emailBodyTemplate" value={text('emailBodyTemplate')} onChange={onText('emailBodyTemplate')} />
        </Field>
      </>
    );
  } else {
    fields = (
      <>
        <Field label="Backup Reminder Frequency" hint="Gentle notification to export a complete JSON database backup">
          {select(
            'backupReminder',
            [
              ['weekly', 'Weekly Reminder (Recommended)'],
              ['monthly', 'Monthly Reminder'],
              ['never', 'Do not remind'],
            ],
            text('backupReminder'),
            (value) => set('backupReminder', value),
          )}
        </Field>
        <Field label="Include Image Avatars in Backup" hint="Include customer and product images in the JSON export">
          {yesNo('includeImagesInBackup', [
            ['yes', 'Yes (Full archive including photos)'],
            ['no', 'No (Lean lightweight data only)'],
          ])}
        </Field>
      </>
    );
  }

  return (
    <div className="preferences-manager">
      <div className="preferences-head">
        <div>
          <h3>Workspace Preferences</h3>
          <p>Personalize document numbering, receipt formats, currencies, alerts, and quick message templates.</p>
        </div>
        <div className="preferences-actions">
          <button type="button" className="secondary button" title="Reset to defaults" onClick={resetPreferences}>
            <RotateCcw size={14} />
            Reset defaults
          </button>
          <button type="button" className="primary button" onClick={() => submitPreferences()}>
            <Save size={14} />
            Save preferences
          </button>
        </div>
      </div>
      {savedNotice && (
        <p className="notice preferences-saved" role="status">
          <CircleCheck size={16} />
          {SAVED_NOTICE}
        </p>
      )}
      <div className="cycle-toggle-pill" role="group" aria-label="Preference groups">
        {tabs.map(({ id, label, icon: Icon }) => (
          <button
            key={id}
            type="button"
            className={activeTab === id ? 'cycle-btn active' : 'cycle-btn'}
            aria-pressed={activeTab === id}
            onClick={() => setActiveTab(id)}
          >
            <Icon size={14} />
            {label}
          </button>
        ))}
      </div>
      <form className="form-grid preferences-form" onSubmit={submitPreferences}>
        {fields}
        <div className="full preferences-submit">
          <button type="submit" className="primary button">
            <Save size={14} />
            Save all preferences
          </button>
        </div>
      </form>
    </div>
  );
}
