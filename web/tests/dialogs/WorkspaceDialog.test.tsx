import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { formatMoney, todayIso } from '../../src/lib/format';
import type { InvoiceRow, Snapshot, WorkspaceRecord } from '../../src/lib/types';
import type { DialogRequest, InvoiceInput, Mutation } from '../../src/lib/types';
import { deferred } from '../bridge';
import { DialogHost, installDialogElement } from './host';

beforeAll(installDialogElement);

const newCustomer: DialogRequest = { type: 'customer', value: { id: '', name: '', email: '', address: '' } };
const issued: InvoiceRow = {
  id: 'inv-1',
  number: 'INV-00007',
  customer_id: 'c1',
  customer_name: 'Ann Lee',
  customer_address: '',
  issued_on: '2026-01-10',
  due_on: '2026-01-24',
  status: 'Issued',
  notes: '',
  lines: [],
  subtotal: 12345,
  tax: 0,
  total: 12345,
  paid: 0,
};
const snapshot: Snapshot = {
  customers: [
    { id: 'c1', name: 'Ann Lee', email: '', address: '', image: '' },
    { id: 'c2', name: 'Bo Tan', email: '', address: '', image: '' },
  ],
  invoices: [],
  payments: [],
  expenses: [],
};
const draft = (): InvoiceInput => ({
  id: '',
  customer_id: 'c1',
  issued_on: '2026-03-01',
  due_on: '2026-03-15',
  notes: '',
  lines: [{ description: '', quantity: '1', price: '0.00', tax_rate: '0' }],
});
const newInvoice = (): DialogRequest => ({ type: 'invoice', value: draft() });

// Each submit waits for the test to answer it, so the saving state can be looked at.
function scriptedStore() {
  const sent: Mutation[] = [];
  const pending: ReturnType<typeof deferred<void>>[] = [];
  return {
    sent,
    answer: (mutation: Mutation) => {
      sent.push(JSON.parse(JSON.stringify(mutation)));
      const next = deferred<void>();
      pending.push(next);
      return next.promise;
    },
    async resolve() {
      await act(async () => pending.shift()!.resolve());
    },
    async reject(message: string) {
      await act(async () => pending.shift()!.reject(message));
    },
  };
}

// A required field's label text ends with its mark "*", which assistive technology does not read.
const marked = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}\\*?$`);
const byLabel = <T extends HTMLElement = HTMLInputElement>(text: string) => screen.getByLabelText(marked(text)) as T;
const allByLabel = (text: string) => screen.getAllByLabelText(marked(text)) as HTMLInputElement[];

const dialogElement = () => document.querySelector('dialog')!;
const submit = () => fireEvent.submit(dialogElement().querySelector('form')!);

describe('customer dialog', () => {
  it('sends the typed customer, shows the store message word for word, keeps the values, and closes on success', async () => {
    const store = scriptedStore();
    render(<DialogHost initial={newCustomer} answer={store.answer} />);
    expect(dialogElement().open).toBe(true);
    expect(screen.getByRole('heading', { name: 'New customer' })).toBeTruthy();
    const name = byLabel('Customer / Company Name');
    expect(document.activeElement).toBe(name);
    expect(name.maxLength).toBe(120);
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.change(byLabel('Email address'), { target: { value: 'ann@x.lk' } });
    submit();
    expect(store.sent).toEqual([{ kind: 'SaveCustomer', customer: { id: '', name: '   ', email: 'ann@x.lk', address: '' } }]);

    await store.reject('Enter between 1 and 120 characters.');
    expect(within(screen.getByRole('alert')).getByText('Enter between 1 and 120 characters.')).toBeTruthy();
    expect(dialogElement().open).toBe(true);
    expect(byLabel('Email address').value).toBe('ann@x.lk');

    fireEvent.change(name, { target: { value: 'Ann Lee' } });
    submit();
    expect(screen.queryByRole('alert')).toBeNull();
    await store.resolve();
    expect(dialogElement().open).toBe(false);
    expect(dialogElement().childElementCount).toBe(0);
  });

  it('an edited customer keeps its image until Remove sends it empty', () => {
    const store = scriptedStore();
    const image = 'data:image/png;base64,iVBORw0KGgo=';
    render(<DialogHost initial={{ type: 'customer', value: { id: 'c1', name: 'Ann', email: '', address: '', image } }} answer={store.answer} />);
    expect(screen.getByRole('heading', { name: 'Edit customer' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    submit();
    expect(store.sent[0]).toEqual({ kind: 'SaveCustomer', customer: { id: 'c1', name: 'Ann', email: '', address: '', image: '' } });
  });
});

describe('while saving', () => {
  it('Escape, the close button and Cancel cannot close the dialog, and the fields are inert', async () => {
    const store = scriptedStore();
    render(<DialogHost initial={{ type: 'expense', request_id: 'req-1' }} answer={store.answer} />);
    submit();
    const dialog = dialogElement();
    expect(dialog.querySelector('fieldset')!.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Close dialog' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Saving…' })).toBeTruthy();
    fireEvent(dialog, new Event('cancel', { cancelable: true }));
    act(() => dialog.close()); // a browser may close a modal on its own after a repeated Escape
    expect(dialog.open).toBe(true);
    await store.reject('Update installation is in progress. Please wait.');
    expect(screen.getByRole('alert').textContent).toContain('Update installation is in progress. Please wait.');

    const cancel = new Event('cancel', { cancelable: true });
    fireEvent(dialog, cancel);
    expect(cancel.defaultPrevented).toBe(true);
    expect(dialog.open).toBe(false);
  });
});

describe('payment and expense dialogs', () => {
  it('a payment starts at the full balance within its bounds, offers four methods, and resubmits the same request id', async () => {
    const store = scriptedStore();
    render(<DialogHost initial={{ type: 'payment', invoice: { ...issued, paid: 0 }, request_id: 'req-7' }} answer={store.answer} />);
    expect(dialogElement().textContent).toContain(`INV-00007 · Ann LeeBalance due: ${formatMoney(12345)}`);
    const amount = byLabel('Amount in LKR');
    expect([amount.value, amount.max, amount.min, amount.step]).toEqual(['123.45', '123.45', '0.01', '0.01']);
    const date = byLabel('Payment date');
    expect([date.value, date.min, date.max]).toEqual([todayIso(), '2026-01-10', todayIso()]);
    const methods = within(byLabel('Payment method')).getAllByRole('option').map((option) => option.textContent);
    expect(methods).toEqual(['Cash', 'Bank transfer', 'Card', 'Other']);

    fireEvent.change(amount, { target: { value: '20' } });
    fireEvent.change(byLabel('Payment method'), { target: { value: 'Card' } });
    submit();
    await store.reject('Payment requires an issued invoice, a date on or after issuance, and an amount within its balance.');
    expect(amount.value).toBe('20');
    submit();
    expect(store.sent.map((m) => m.kind === 'AddPayment' && [m.request_id, m.amount, m.method])).toEqual([
      ['req-7', '20', 'Card'],
      ['req-7', '20', 'Card'],
    ]);
  });

  it('an expense starts empty with today and Cash, focuses the description and suggests categories', () => {
    const store = scriptedStore();
    render(<DialogHost initial={{ type: 'expense', request_id: 'req-9' }} answer={store.answer} />);
    const description = byLabel('Expense description');
    expect(document.activeElement).toBe(description);
    const amount = byLabel('Amount in LKR');
    expect([amount.value, amount.max]).toEqual(['', '10000000000']);
    expect(screen.queryByLabelText(marked('Transaction reference (optional)'))).toBeNull();
    const options = Array.from(document.querySelectorAll('datalist#categories option')).map((o) => o.getAttribute('value'));
    expect(options).toEqual(['Rent', 'Utilities', 'Travel', 'Supplies', 'Software', 'Marketing', 'Equipment', 'Other']);
    fireEvent.change(description, { target: { value: 'Printer paper' } });
    fireEvent.change(byLabel('Category'), { target: { value: 'Supplies' } });
    fireEvent.change(amount, { target: { value: '250.75' } });
    submit();
    expect(store.sent).toEqual([
      { kind: 'AddExpense', request_id: 'req-9', description: 'Printer paper', category: 'Supplies', amount: '250.75', paid_on: todayIso(), method: 'Cash' },
    ]);
  });

  it('a new opening starts its fields from their defaults again', async () => {
    const store = scriptedStore();
    let open!: (request: DialogRequest) => void;
    render(<DialogHost initial={{ type: 'expense', request_id: 'a' }} answer={store.answer} onOpen={(fn) => (open = fn)} />);
    fireEvent.change(byLabel('Expense description'), { target: { value: 'Typed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(dialogElement().open).toBe(false);
    act(() => open({ type: 'expense', request_id: 'b' }));
    expect(byLabel('Expense description').value).toBe('');
  });
});

describe('confirm dialog', () => {
  it.each<['IssueInvoice' | 'CancelInvoice' | 'ReverseExpense', boolean]>([
    ['IssueInvoice', false],
    ['CancelInvoice', true],
    ['ReverseExpense', true],
  ])('%s asks for a reason: %s', (kind, asksReason) => {
    const store = scriptedStore();
    render(<DialogHost initial={{ type: 'confirm', kind, id: 'x1', title: 'Sure?' }} answer={store.answer} />);
    const reason = screen.queryByLabelText(marked('Reason')) as HTMLTextAreaElement | null;
    expect(!!reason).toBe(asksReason);
    if (reason) {
      expect([reason.required, reason.maxLength]).toEqual([true, 500]);
      fireEvent.change(reason, { target: { value: 'Entered twice' } });
    }
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    submit();
    expect(store.sent[0]).toEqual({ kind, id: 'x1', reason: asksReason ? 'Entered twice' : '' });
  });
});

describe('invoice dialog', () => {
  const catalogue: WorkspaceRecord[] = [
    { id: 'i2', kind: 'item', name: 'Shampoo', price: '4.00', tax: '0', item_type: 'Product', stock: '12' },
    { id: 'b', kind: 'business', name: 'Salon' },
    { id: 'i1', kind: 'item', name: 'Haircut', price: '12.50', tax: '8', item_type: 'Service' },
  ];
  const field = (label: string, row = 0) => allByLabel(label)[row];
  const totalsText = () => document.querySelector('.calculation')!.textContent;

  it('shows live totals, guards the save, and edits lines', () => {
    const store = scriptedStore();
    render(<DialogHost initial={newInvoice()} answer={store.answer} snapshot={snapshot} records={catalogue} />);
    expect(dialogElement().className).toBe('wide');
    const save = screen.getByRole('button', { name: 'Save draft' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true); // total 0
    expect((screen.getByRole('button', { name: 'Remove line 1' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(byLabel('Customer')).getAllByRole('option').map((o) => o.textContent)).toEqual(['Ann Lee', 'Bo Tan']);
    expect(byLabel('Payment due date').min).toBe('2026-03-01');

    fireEvent.change(field('Item description'), { target: { value: 'Paper clips' } });
    fireEvent.change(field('Qty'), { target: { value: '3' } });
    fireEvent.change(field('Unit price (LKR)'), { target: { value: '0.10' } });
    fireEvent.change(field('Tax %'), { target: { value: '15' } });
    expect(totalsText()).toBe(`Subtotal ${formatMoney(30)}Tax ${formatMoney(5)}Total ${formatMoney(35)}`);
    expect(save.disabled).toBe(false);

    fireEvent.change(field('Unit price (LKR)'), { target: { value: '.5' } });
    expect(totalsText()).toBe('Subtotal —Tax —Total Check amounts');
    expect(save.disabled).toBe(true);
    fireEvent.change(field('Unit price (LKR)'), { target: { value: '0.10' } });

    fireEvent.click(screen.getByRole('button', { name: /Add another line item/ }));
    fireEvent.change(field('Item description', 1), { target: { value: 'Staples' } });
    fireEvent.change(field('Unit price (LKR)', 1), { target: { value: '2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Remove line 1' }));
    expect(field('Item description').value).toBe('Staples');
    fireEvent.change(byLabel('Customer'), { target: { value: 'c2' } });
    submit();
    expect(store.sent[0]).toEqual({
      kind: 'SaveInvoice',
      invoice: { ...draft(), customer_id: 'c2', lines: [{ description: 'Staples', quantity: '1', price: '2', tax_rate: '0' }] },
    });
  });

  it('the catalogue picker lists items newest first, replaces the empty line, then appends', () => {
    render(<DialogHost initial={newInvoice()} answer={scriptedStore().answer} snapshot={snapshot} records={catalogue} />);
    const picker = byLabel('Add from catalog (1-click fill)');
    expect(within(picker).getAllByRole('option').map((o) => o.textContent)).toEqual([
      'Choose a saved item to insert…',
      `Shampoo · ${formatMoney(400)} (12 in stock)`,
      `Haircut · ${formatMoney(1250)}`,
    ]);
    fireEvent.change(picker, { target: { value: 'i1' } });
    expect(picker.value).toBe('');
    expect(allByLabel('Item description').map((input) => input.value)).toEqual(['Haircut']);
    fireEvent.change(picker, { target: { value: 'i2' } });
    expect(allByLabel('Item description').map((input) => input.value)).toEqual(['Haircut', 'Shampoo']);
    expect(totalsText()).toBe(`Subtotal ${formatMoney(1650)}Tax ${formatMoney(100)}Total ${formatMoney(1750)}`);
  });

  it('no more than 100 lines can be added by hand', () => {
    const lines = Array.from({ length: 100 }, () => ({ description: 'x', quantity: '1', price: '1', tax_rate: '0' }));
    render(<DialogHost initial={{ type: 'invoice', value: { ...draft(), lines } }} answer={scriptedStore().answer} snapshot={snapshot} />);
    expect((screen.getByRole('button', { name: /Add another line item/ }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Remove line 100' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('outside the desktop program the dialog opens but cannot save', () => {
    render(<DialogHost initial={newCustomer} answer={scriptedStore().answer} pageCanWrite={false} />);
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
