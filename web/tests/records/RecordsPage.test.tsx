import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { browserCodec, type DecodedImage } from '../../src/components/imagePrep';
import { emptySnapshot } from '../../src/lib/ledger';
import type { Snapshot, WorkspaceRecord } from '../../src/lib/types';
import { WorkspaceRecordsPage } from '../../src/workspace/records/WorkspaceRecordsPage';
import type { WorkspaceRecordsPageProps } from '../../src/workspace/shell/pageProps';
import { deferred } from '../bridge';

const data: Snapshot = { ...emptySnapshot, customers: [{ id: 'c1', name: 'Ann', email: '', address: '' }] };

// The page with the shell's error text kept the way the shell keeps it: set by a failed save.
function Harness(props: Partial<WorkspaceRecordsPageProps> & { page: string; save?: (record: WorkspaceRecord) => Promise<string | null> }) {
  const [error, setError] = useState('');
  const save = props.save ?? (async () => null);
  return (
    <WorkspaceRecordsPage
      records={[]}
      data={data}
      canWrite
      onConvert={async () => {}}
      onNavigate={() => {}}
      onStartInvoice={() => {}}
      onEditorShown={() => {}}
      {...props}
      error={error}
      onSave={async (record) => {
        setError('');
        const failure = await save(record);
        if (failure) setError(failure);
        return !failure;
      }}
    />
  );
}

describe('record editor', () => {
  it('focuses the name, wraps Tab, closes on Escape and gives the focus back', () => {
    render(<Harness page="Suppliers" />);
    const add = screen.getByRole('button', { name: /Add supplier/ });
    add.focus();
    fireEvent.click(add);
    const dialog = screen.getByRole('dialog', { name: 'Add supplier' });
    expect(document.activeElement).toBe(screen.getByLabelText(/^Name/));
    const close = screen.getByRole('button', { name: 'Close editor' });
    close.focus();
    fireEvent.keyDown(document, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Save supplier' }));
    fireEvent.keyDown(document, { key: 'Tab' });
    expect(document.activeElement).toBe(close);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(dialog.isConnected).toBe(false);
    expect(document.activeElement).toBe(add);
  });

  it('holds Escape while saving, then shows the refusal with the typed values', async () => {
    let finish: (failure: string) => void = () => {};
    const save = vi.fn((_record: WorkspaceRecord) => new Promise<string | null>((resolve) => (finish = resolve)));
    render(<Harness page="Products & services" save={save} />);
    fireEvent.click(screen.getByRole('button', { name: /Add item/ }));
    const name = screen.getByLabelText(/^Name/);
    fireEvent.change(name, { target: { value: 'x'.repeat(150) } });
    fireEvent.submit(name.closest('form')!);
    expect((screen.getByRole('button', { name: 'Saving…' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    screen.getByRole('dialog');
    await act(async () => finish('Enter a name of up to 120 characters.'));
    expect(screen.getByRole('alert').textContent).toMatch('Enter a name of up to 120 characters.');
    expect((screen.getByLabelText(/^Name/) as HTMLInputElement).value).toBe('x'.repeat(150));
    expect(document.activeElement).toBe(screen.getByLabelText(/^Name/));
    expect(save.mock.calls[0][0]).toMatchObject({ kind: 'item', price: '0.00', lines: [{ quantity: '1' }] });
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the focus on the editor itself while a save has disabled every control', async () => {
    let finish: (failure: string | null) => void = () => {};
    render(<Harness page="Suppliers" save={() => new Promise((resolve) => (finish = resolve))} />);
    fireEvent.click(screen.getByRole('button', { name: /Add supplier/ }));
    const dialog = screen.getByRole('dialog', { name: 'Add supplier' });
    const name = screen.getByLabelText(/^Name/);
    fireEvent.change(name, { target: { value: 'ACME Traders' } });
    fireEvent.submit(name.closest('form')!);
    screen.getByRole('button', { name: 'Saving…' });
    for (const shiftKey of [false, true]) {
      name.focus();
      const tab = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
      document.dispatchEvent(tab);
      expect(tab.defaultPrevented).toBe(true);
      expect(document.activeElement).toBe(dialog);
    }
    await act(async () => finish(null));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  describe('typing while a chosen image is prepared', () => {
    afterEach(() => vi.restoreAllMocks());

    it.each([
      ['Suppliers', /Add supplier/, { Name: 'Mills & Co', 'Email address': 'orders@mills.lk', 'Phone number': '077 123 4567' }],
      ['Products & services', /Add item/, { Name: 'Ceylon tea', 'Item SKU': 'TEA-01', 'Measurement unit': 'Pack' }],
    ])('%s: every typed field and the image are kept and saved', async (page, add, typed: Record<string, string>) => {
      const decoding = deferred<DecodedImage>();
      vi.spyOn(browserCodec, 'decode').mockReturnValue(decoding.promise as Promise<ImageBitmap>);
      vi.spyOn(browserCodec, 'encode').mockReturnValue('data:image/png;base64,QUJD');
      const save = vi.fn(async (_record: WorkspaceRecord) => null);
      render(<Harness page={page} save={save} />);
      fireEvent.click(screen.getByRole('button', { name: add }));
      const image = new File(['png'], 'logo.png', { type: 'image/png' });
      fireEvent.change(screen.getByLabelText('Choose optional image'), { target: { files: [image] } });
      screen.getByRole('button', { name: 'Preparing…' });
      for (const [label, text] of Object.entries(typed)) fireEvent.change(screen.getByLabelText(new RegExp(`^${label}`)), { target: { value: text } });
      await act(async () => decoding.resolve({ width: 10, height: 10 }));

      screen.getByRole('button', { name: 'Replace image' });
      for (const [label, text] of Object.entries(typed)) expect((screen.getByLabelText(new RegExp(`^${label}`)) as HTMLInputElement).value).toBe(text);
      fireEvent.submit(screen.getByLabelText(/^Name/).closest('form')!);
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
      expect(save.mock.calls[0][0]).toMatchObject({ image: 'data:image/png;base64,QUJD', name: typed.Name });
    });
  });

  it('hides the stock fields of a service but keeps their values', () => {
    render(<Harness page="Products & services" />);
    fireEvent.click(screen.getByRole('button', { name: /Add item/ }));
    fireEvent.change(screen.getByLabelText(/Current stock/), { target: { value: '7' } });
    fireEvent.change(screen.getByLabelText(/Item classification/), { target: { value: 'Service' } });
    expect(screen.queryByLabelText(/Current stock/)).toBeNull();
    fireEvent.change(screen.getByLabelText(/Item classification/), { target: { value: 'Product' } });
    expect((screen.getByLabelText(/Current stock/) as HTMLInputElement).value).toBe('7');
  });

  it('keeps one line at least and totals the lines', () => {
    render(<Harness page="Recurring invoices" />);
    fireEvent.click(screen.getByRole('button', { name: /New recurring template/ }));
    expect((screen.getByRole('button', { name: 'Remove item' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Add line' }));
    const prices = screen.getAllByLabelText('Price (LKR)');
    fireEvent.change(prices[0], { target: { value: '100.00' } });
    fireEvent.change(prices[1], { target: { value: '100.00' } });
    expect(screen.getByText(/Estimated total/).textContent).toMatch(/200\.00/);
    fireEvent.change(prices[1], { target: { value: '' } });
    expect(screen.getByText(/Estimated total/).textContent).toMatch('Check item amounts');
  });

  it('names the supplier and works out the status of a bill at save', async () => {
    const save = vi.fn(async () => null);
    const supplier = { id: 's1', kind: 'supplier', name: 'ACME Traders' };
    render(<Harness page="Supplier bills" records={[supplier]} save={save} />);
    fireEvent.click(screen.getByRole('button', { name: /Add supplier bill/ }));
    fireEvent.change(screen.getByLabelText(/Bill number/), { target: { value: 'B-9' } });
    fireEvent.change(screen.getByLabelText(/Bill total amount/), { target: { value: '500' } });
    fireEvent.change(screen.getByLabelText(/Amount already paid/), { target: { value: '200' } });
    fireEvent.submit(screen.getByLabelText(/Bill number/).closest('form')!);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(save).toHaveBeenCalledWith(expect.objectContaining({ supplier_id: 's1', supplier_name: 'ACME Traders', status: 'Partial', paid_amount: '200' }));
  });
});

describe('row actions', () => {
  it('pays a bill through the prompt and refuses a bad answer', async () => {
    const save = vi.fn(async () => null);
    const bill = { id: 'b1', kind: 'bill', name: 'B-1', amount: '100.00', paid_amount: '40', status: 'Partial' };
    render(<Harness page="Supplier bills" records={[bill]} save={save} />);
    const prompt = vi.spyOn(window, 'prompt').mockReturnValueOnce('abc').mockReturnValueOnce(null).mockReturnValueOnce('100');
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const pay = screen.getByRole('button', { name: 'Pay bill' });
    fireEvent.click(pay);
    expect(alert).toHaveBeenCalledWith('Enter a valid payment amount.');
    fireEvent.click(pay);
    expect(save).not.toHaveBeenCalled();
    fireEvent.click(pay);
    await waitFor(() => expect(save).toHaveBeenCalledWith({ ...bill, paid_amount: '140.00', status: 'Paid' }));
    expect(prompt).toHaveBeenLastCalledWith(expect.stringContaining('Enter amount in LKR:'), '60.00');
    prompt.mockRestore();
    alert.mockRestore();
  });

  it('locks a converted quotation and opens its invoice', () => {
    const onConvert = vi.fn(async () => {});
    const quote = { id: 'q1', kind: 'quote', name: 'Fit-out', customer_id: 'c1', total: 25000, invoice_id: 'inv1', issued_on: '2026-01-02' };
    render(<Harness page="Quotations" records={[quote]} onConvert={onConvert} />);
    screen.getByText('Converted to invoice');
    expect((screen.getByRole('button', { name: 'Edit' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: /Open invoice/ }));
    expect(onConvert).toHaveBeenCalledWith(quote);
  });

  it('starts an invoice from a template without writing', () => {
    const onStartInvoice = vi.fn();
    const save = vi.fn(async () => null);
    const line = { description: 'Retainer', quantity: '1', price: '500.00', tax_rate: '0', extra: 'x' };
    const template = { id: 'r1', kind: 'recurring', name: 'Monthly', customer_id: 'c1', notes: 'Thanks', lines: [line], frequency: 'Monthly', due_on: '2026-06-01' };
    render(<Harness page="Recurring invoices" records={[template]} onStartInvoice={onStartInvoice} save={save} />);
    fireEvent.click(screen.getByRole('button', { name: 'Generate invoice' }));
    expect(onStartInvoice).toHaveBeenCalledWith({ customer_id: 'c1', notes: 'Thanks', lines: [{ description: 'Retainer', quantity: '1', price: '500.00', tax_rate: '0' }] });
    expect(save).not.toHaveBeenCalled();
  });

  it('shows the filter-only empty state and the notice without suppliers', () => {
    const bill = { id: 'b1', kind: 'bill', name: 'B-1', amount: '1', status: 'Unpaid' };
    render(<Harness page="Supplier bills" records={[bill]} />);
    screen.getByText(/Add a supplier in the Suppliers tab/);
    fireEvent.change(screen.getByLabelText('Bill status'), { target: { value: 'Overdue' } });
    screen.getByText('Your supplier bills start here.');
    fireEvent.change(screen.getByLabelText('Search Supplier bills'), { target: { value: 'zz' } });
    screen.getByText('No matching records.');
  });
});

describe('business setup', () => {
  it('invites a first business record', () => {
    render(<Harness page="Business setup" />);
    screen.getByText('Start with your business identity.');
    screen.getByRole('button', { name: /Set up business/ });
    screen.getByText(/Business profile details are available when creating new invoices/);
  });

  it('summarises the business record and opens it for editing', () => {
    const business = { id: 'business', kind: 'business', name: 'lanka tea', address: '1 Hill St\nKandy', email: 'a@b.lk', phone: '077', tax_number: '', bank_details: 'BOC\n0012', terms: '' };
    render(<Harness page="Business setup" records={[business]} />);
    expect(screen.getByText('LA').className).toBe('business-monogram');
    screen.getByRole('heading', { name: 'lanka tea' });
    expect(screen.getByText(/1 Hill St/).textContent).toBe('1 Hill St\nKandy');
    screen.getByText('Not provided');
    screen.getByText('No default terms');
    fireEvent.click(screen.getByRole('button', { name: /Edit business/ }));
    expect((screen.getByLabelText(/Business name/) as HTMLInputElement).value).toBe('lanka tea');
    screen.getByRole('dialog', { name: 'Edit business details' });
  });
});
