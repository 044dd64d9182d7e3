// The one modal dialog of the workspace, through which every ledger change is made: customers,
// draft invoices, payments, expenses and the three confirmations. A submit turns the request and
// the form into one mutation and hands it to the shell; the store's refusals are shown here.

import { Plus, Trash2, X } from 'lucide-react';
import { useEffect, useRef, type FormEvent } from 'react';
import { ImagePicker } from '../../components/ImagePicker';
import { WorkspaceToast } from '../../components/WorkspaceToast';
import { FIELD_LIMITS } from '../../lib/fieldLimits';
import { formatMoney, todayIso } from '../../lib/format';
import { paymentMethods } from '../../lib/ledger';
import type { Customer, DialogRequest, InvoiceInput, Line } from '../../lib/types';
import {
  addLine,
  amountText,
  balanceCents,
  buildMutation,
  catalogueItems,
  catalogueOptionText,
  CONFIRM_HELP,
  dialogTitle,
  editLine,
  EXPENSE_CATEGORIES,
  EXPENSE_MAX_AMOUNT,
  formField,
  insertCatalogueItem,
  liveTotals,
  MAX_LINES,
  removeLine,
  submitDisabled,
  submitLabel,
} from './dialogRules';
import type { WorkspaceDialogProps } from '../shell/pageProps';
import { Field } from './Field';

const TITLE_ID = 'workspace-dialog-title';

export function WorkspaceDialog(props: WorkspaceDialogProps) {
  const { dialog, setDialog, saving } = props;
  const element = useRef<HTMLDialogElement>(null);
  const open = dialog !== null;

  // The element stays in the page; the request decides whether it is shown.
  useEffect(() => {
    const node = element.current;
    if (!node) return;
    if (open && !node.open) {
      node.showModal();
      node.querySelector<HTMLElement>('[data-autofocus]')?.focus();
    } else if (!open && node.open) {
      node.close();
    }
  }, [open]);

  return (
    <dialog
      ref={element}
      className={dialog?.type === 'invoice' ? 'wide' : undefined}
      aria-labelledby={open ? TITLE_ID : undefined}
      onCancel={(event) => {
        // Escape: closes, except while a save is on its way.
        event.preventDefault();
        if (!saving) setDialog(null);
      }}
      onClose={() => {
        // The browser may close a modal on its own (a repeated Escape); a save in flight keeps it.
        if (!open) return;
        if (saving) element.current?.showModal();
        else setDialog(null);
      }}
    >
      {dialog && <DialogContent {...props} dialog={dialog} />}
    </dialog>
  );
}

function DialogContent(props: WorkspaceDialogProps & { dialog: DialogRequest }) {
  const { dialog, setDialog, saving, imageBusy, pageCanWrite, errorText, setErrorText, submitMutation } = props;
  const totals = liveTotals(dialog);

  function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (imageBusy) return;
    void submitMutation(buildMutation(dialog, formField(event.currentTarget)));
  }

  return (
    <>
      <div className="modal-heading">
        <div>
          <span className="eyebrow">CORVANE · YOUR BUSINESS DETAILS</span>
          <h2 id={TITLE_ID}>{dialogTitle(dialog)}</h2>
        </div>
        <button type="button" className="icon-button" aria-label="Close dialog" disabled={saving} onClick={() => setDialog(null)}>
          <X size={18} />
        </button>
      </div>
      <form onSubmit={submit}>
        <fieldset disabled={saving}>
          {dialog.type === 'customer' && <CustomerFields {...props} value={dialog.value} />}
          {dialog.type === 'invoice' && <InvoiceFields {...props} value={dialog.value} />}
          {(dialog.type === 'payment' || dialog.type === 'expense') && <MoneyFields request={dialog} />}
          {dialog.type === 'confirm' && <ConfirmFields request={dialog} />}
          {dialog.type === 'invoice' && (
            <div className="calculation" aria-live="polite">
              <span>
                Subtotal <b>{totals ? formatMoney(totals.subtotal) : '—'}</b>
              </span>
              <span>
                Tax <b>{totals ? formatMoney(totals.tax) : '—'}</b>
              </span>
              <strong>Total {totals ? formatMoney(totals.total) : 'Check amounts'}</strong>
            </div>
          )}
          {dialog.type === 'invoice' && (
            <p className="form-help">
              Saved as a draft. You can review and issue the invoice when ready; issued invoices create an immutable financial
              record. Tax is calculated per line item and rounded to cents.
            </p>
          )}
          {errorText && <WorkspaceToast message={errorText} warning dismiss={() => setErrorText('')} />}
          <div className="modal-actions">
            <button type="button" className="secondary button" onClick={() => setDialog(null)}>
              Cancel
            </button>
            <button
              type="submit"
              className="primary button"
              disabled={submitDisabled(dialog, { pageCanWrite, imageBusy, totals })}
            >
              {submitLabel(dialog, saving)}
            </button>
          </div>
        </fieldset>
      </form>
    </>
  );
}

type BoundProps<T> = WorkspaceDialogProps & { value: T };

function CustomerFields({ value, setDialog, setImageBusy }: BoundProps<Customer>) {
  // Functional updates: an image finishes preparing after the keystrokes typed meanwhile.
  function write(key: keyof Customer, text: string) {
    setDialog((current) => (current?.type === 'customer' ? { ...current, value: { ...current.value, [key]: text } } : current));
  }
  return (
    <div className="form-grid">
      <ImagePicker value={value.image ?? ''} name={value.name} onChange={(image) => write('image', image)} onBusyChange={setImageBusy} />
      <Field label="Customer / Company Name" required hint="Official name displayed on issued invoices">
        {(hint) => (
          <input
            type="text"
            required
            maxLength={FIELD_LIMITS.businessName}
            data-autofocus
            placeholder="e.g. Acme Corporation or Ravin Quellmore"
            aria-describedby={hint}
            value={value.name}
            onChange={(event) => write('name', event.target.value)}
          />
        )}
      </Field>
      <Field label="Email address" hint="Used for 1-click email invoice dispatch">
        {(hint) => (
          <input
            type="email"
            maxLength={FIELD_LIMITS.email}
            placeholder="accounts@example.lk"
            aria-describedby={hint}
            value={value.email}
            onChange={(event) => write('email', event.target.value)}
          />
        )}
      </Field>
      <Field label="Billing address" full hint="Printed on invoice header under Bill To">
        {(hint) => (
          <textarea
            rows={3}
            maxLength={FIELD_LIMITS.address}
            placeholder="Street address, City, Postal code…"
            aria-describedby={hint}
            value={value.address}
            onChange={(event) => write('address', event.target.value)}
          />
        )}
      </Field>
    </div>
  );
}

const LINE_FIELDS: { key: keyof Line; label: string; placeholder: string; number?: { min: string; step: string; max?: string } }[] = [
  { key: 'description', label: 'Item description', placeholder: 'Product or service details' },
  { key: 'quantity', label: 'Qty', placeholder: '1', number: { min: '0.001', step: '0.001' } },
  { key: 'price', label: 'Unit price (LKR)', placeholder: '0.00', number: { min: '0', step: '0.01' } },
  { key: 'tax_rate', label: 'Tax %', placeholder: '0', number: { min: '0', step: '0.01', max: '100' } },
];

function InvoiceFields({ value, setDialog, snapshot, records }: BoundProps<InvoiceInput>) {
  function update(change: (invoice: InvoiceInput) => InvoiceInput) {
    setDialog((current) => (current?.type === 'invoice' ? { ...current, value: change(current.value) } : current));
  }
  function write(key: 'customer_id' | 'issued_on' | 'due_on' | 'notes', text: string) {
    update((invoice) => ({ ...invoice, [key]: text }));
  }
  const items = catalogueItems(records);
  const lines = value.lines;

  return (
    <>
      <div className="form-grid three">
        <Field label="Customer" required hint="Invoice recipient">
          {(hint) => (
            <select required aria-describedby={hint} value={value.customer_id} onChange={(event) => write('customer_id', event.target.value)}>
              {snapshot.customers.map((customer) => (
                <option key={customer.id} value={customer.id}>
                  {customer.name}
                </option>
              ))}
            </select>
          )}
        </Field>
        <Field label="Invoice date" required hint="Issue date">
          {(hint) => (
            <input type="date" required aria-describedby={hint} value={value.issued_on} onChange={(event) => write('issued_on', event.target.value)} />
          )}
        </Field>
        <Field label="Payment due date" required hint="Payment deadline">
          {(hint) => (
            <input
              type="date"
              required
              min={value.issued_on}
              aria-describedby={hint}
              value={value.due_on}
              onChange={(event) => write('due_on', event.target.value)}
            />
          )}
        </Field>
      </div>
      <label className="catalogue-picker">
        <span className="field-label-text">Add from catalog (1-click fill)</span>
        <select
          value=""
          onChange={(event) => {
            const item = records.find((record) => record.id === event.target.value);
            if (item) update((invoice) => ({ ...invoice, lines: insertCatalogueItem(invoice.lines, item) }));
          }}
        >
          <option value="">Choose a saved item to insert…</option>
          {items.map((item) => (
            <option key={item.id} value={item.id}>
              {catalogueOptionText(item)}
            </option>
          ))}
        </select>
      </label>
      <div className="line-editor">
        {lines.map((line, index) => (
          <div className="line-row" key={index}>
            {LINE_FIELDS.map(({ key, label, placeholder, number }) => (
              <label key={key}>
                <span className="field-label-text">{label}</span>
                <input
                  type={number ? 'number' : 'text'}
                  required
                  maxLength={number ? undefined : 240}
                  min={number?.min}
                  max={number?.max}
                  step={number?.step}
                  placeholder={placeholder}
                  value={line[key]}
                  onChange={(event) => update((invoice) => ({ ...invoice, lines: editLine(invoice.lines, index, key, event.target.value) }))}
                />
              </label>
            ))}
            <button
              type="button"
              className="icon-button"
              aria-label={`Remove line ${index + 1}`}
              disabled={lines.length === 1}
              onClick={() => update((invoice) => ({ ...invoice, lines: removeLine(invoice.lines, index) }))}
            >
              <Trash2 size={16} />
            </button>
          </div>
        ))}
      </div>
      <button
        type="button"
        className="secondary button"
        disabled={lines.length >= MAX_LINES}
        onClick={() => update((invoice) => ({ ...invoice, lines: addLine(invoice.lines) }))}
      >
        <Plus size={14} /> Add another line item
      </button>
      <label className="notes-label">
        <span className="field-label-text">Notes, Bank details &amp; Payment terms</span>
        <textarea
          rows={2}
          maxLength={4000}
          placeholder="Payment details, bank transfer instructions, or warranty notes printed at the bottom of the invoice…"
          value={value.notes}
          onChange={(event) => write('notes', event.target.value)}
        />
      </label>
    </>
  );
}

// Payment and expense fields are not bound: they start from their defaults at each opening and
// are read from the form on submit.
function MoneyFields({ request }: { request: Extract<DialogRequest, { type: 'payment' | 'expense' }> }) {
  const today = todayIso();
  const payment = request.type === 'payment' ? request.invoice : null;
  const balance = payment ? amountText(balanceCents(payment)) : '';
  return (
    <>
      {payment && (
        <p className="notice">
          {payment.number} · {payment.customer_name}
          <br />
          Balance due: <strong>{formatMoney(balanceCents(payment))}</strong>
        </p>
      )}
      <div className="form-grid">
        {!payment && (
          <>
            <Field label="Expense description" required hint="What was paid for?">
              {(hint) => (
                <input
                  type="text"
                  name="description"
                  required
                  maxLength={240}
                  data-autofocus
                  placeholder="e.g. Office electricity bill or Printer paper cartridge"
                  aria-describedby={hint}
                />
              )}
            </Field>
            <Field label="Category" required hint="Expense type for reporting">
              {(hint) => (
                <>
                  <input
                    type="text"
                    name="category"
                    required
                    maxLength={80}
                    list="categories"
                    placeholder="Select or type a category…"
                    aria-describedby={hint}
                  />
                  <datalist id="categories">
                    {EXPENSE_CATEGORIES.map((category) => (
                      <option key={category} value={category} />
                    ))}
                  </datalist>
                </>
              )}
            </Field>
          </>
        )}
        <Field label="Amount in LKR" required hint={payment ? 'Enter partial or full payment amount' : 'Total cash spent'}>
          {(hint) => (
            <input
              type="number"
              name="amount"
              required
              min="0.01"
              step="0.01"
              max={payment ? balance : EXPENSE_MAX_AMOUNT}
              defaultValue={balance}
              placeholder="0.00"
              aria-describedby={hint}
            />
          )}
        </Field>
        <Field label="Payment date" required hint="Date money was paid">
          {(hint) => (
            <input type="date" name="paid_on" required max={today} min={payment?.issued_on} defaultValue={today} aria-describedby={hint} />
          )}
        </Field>
        <Field label="Payment method" required hint="Cash account or payment medium">
          {(hint) => (
            <select name="method" defaultValue={paymentMethods[0]} aria-describedby={hint}>
              {paymentMethods.map((method) => (
                <option key={method}>{method}</option>
              ))}
            </select>
          )}
        </Field>
        {payment && (
          <Field label="Transaction reference (optional)" hint="For bank reconciliation">
            {(hint) => (
              <input type="text" name="reference" maxLength={200} placeholder="e.g. Bank slip number or Txn ID" aria-describedby={hint} />
            )}
          </Field>
        )}
      </div>
      <p className="form-help">Records a completed payment on this device. Updates receivables and cash flow ledgers immediately.</p>
    </>
  );
}

function ConfirmFields({ request }: { request: Extract<DialogRequest, { type: 'confirm' }> }) {
  return (
    <>
      <p className="form-help">{CONFIRM_HELP[request.kind]}</p>
      {request.kind !== 'IssueInvoice' && (
        <Field label="Reason" full>
          {() => <textarea name="reason" rows={3} required maxLength={500} data-autofocus />}
        </Field>
      )}
    </>
  );
}
