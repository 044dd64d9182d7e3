import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AccountContext, type AccountContextValue } from '../src/account/context';
import { CompanyDetailsForm } from '../src/onboarding/CompanyDetailsForm';
import { OnboardingCard } from '../src/onboarding/OnboardingCard';
import { initialTypeChoice, typeToSend } from '../src/lib/businessKinds';
import type { AccountView } from '../src/lib/types';
import { accountView, installBridge, signedInUser } from './bridge';

function withAccount(ui: React.ReactNode, account: AccountView, overrides: Partial<AccountContextValue> = {}) {
  const run = vi.fn().mockResolvedValue(true);
  const value: AccountContextValue = { account, busy: false, error: '', run, ...overrides };
  const utils = render(<AccountContext.Provider value={value}>{ui}</AccountContext.Provider>);
  return { run: value.run as ReturnType<typeof vi.fn>, ...utils };
}

describe('business type choice', () => {
  it.each([
    ['salon', { chosen: 'Salon', custom: '' }],
    ['SALON', { chosen: 'Salon', custom: '' }],
    ['  retail ', { chosen: 'Retail', custom: '' }],
    ['bakery', { chosen: 'Other', custom: 'bakery' }],
    ['OTHER', { chosen: 'Other', custom: '' }],
    ['', { chosen: '', custom: '' }],
    [undefined, { chosen: '', custom: '' }],
  ])('a stored %j preselects %j', (stored, expected) => {
    expect(initialTypeChoice(stored)).toEqual(expected);
  });

  it.each([
    [{ chosen: 'Other', custom: '' }, 'other'],
    [{ chosen: 'Other', custom: '  Food Truck ' }, 'food truck'],
    [{ chosen: 'Salon', custom: 'ignored' }, 'salon'],
    [{ chosen: '', custom: '' }, ''],
  ])('%j is sent as %j', (choice, expected) => {
    expect(typeToSend(choice)).toBe(expected);
  });
});

describe('OnboardingCard', () => {
  it('prefills from the account view and sends trimmed details with the lower-cased type', async () => {
    const account = accountView({ user: signedInUser, needsOnboarding: true, businessName: 'Ceylon Trading', phone: '077', businessType: 'bakery', address: 'Main St' });
    const { run } = withAccount(<OnboardingCard />, account);
    expect((screen.getByLabelText(/Business \/ institute/) as HTMLInputElement).value).toBe('Ceylon Trading');
    expect((screen.getByLabelText('Registered email') as HTMLInputElement).value).toBe('maren@example.lk');
    expect((screen.getByLabelText('Business type *') as HTMLSelectElement).value).toBe('Other');
    expect((screen.getByLabelText('Enter business type') as HTMLInputElement).value).toBe('bakery');
    expect(screen.getByText('Account:')).toBeTruthy();
    fireEvent.change(screen.getByLabelText(/Business \/ institute/), { target: { value: '  Spark Retail  ' } });
    fireEvent.change(screen.getByLabelText('Enter business type'), { target: { value: ' Food Truck ' } });
    fireEvent.change(screen.getByLabelText(/Full name/), { target: { value: '   ' } });
    fireEvent.change(screen.getByLabelText('Country'), { target: { value: ' ' } });
    await act(async () => {
      fireEvent.submit(screen.getByRole('button', { name: /Open workspace/ }).closest('form')!);
    });
    expect(run).toHaveBeenCalledWith('complete_onboarding', {
      businessName: 'Spark Retail',
      ownerName: 'Maren Ostwick',
      phone: '077',
      country: 'Sri Lanka',
      businessType: 'food truck',
      address: 'Main St',
    });
    expect(window.localStorage.getItem('corvane-quillon-business')).toBe('Spark Retail');
  });

  it('keeps the submit button disabled until a name and a type are there', () => {
    withAccount(<OnboardingCard />, accountView({ user: signedInUser, needsOnboarding: true }));
    const button = screen.getByRole('button', { name: /Open workspace/ }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/Business \/ institute/), { target: { value: 'Apex Motors' } });
    expect(button.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Business type *'), { target: { value: 'Other' } });
    expect(button.disabled).toBe(false);
  });

  it('signs out for a different account and shows errors and messages', () => {
    const { run } = withAccount(<OnboardingCard />, accountView({ user: signedInUser, needsOnboarding: true, message: 'Signed in with Google.' }), {
      error: 'Select a business type.',
    });
    expect(screen.getByRole('alert').textContent).toBe('Select a business type.');
    expect(screen.getByRole('status').textContent).toBe('Signed in with Google.');
    fireEvent.click(screen.getByRole('button', { name: /Sign in with different account/ }));
    expect(run).toHaveBeenCalledWith('logout', {});
  });

  it('switches the page theme and reports a failed window action', async () => {
    installBridge({ auth_window: () => Promise.reject('x') });
    withAccount(<OnboardingCard />, accountView({ user: signedInUser, needsOnboarding: true }));
    fireEvent.click(screen.getByRole('button', { name: 'Change appearance' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(window.localStorage.getItem('corvane-quillon-theme')).toBe('dark');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Minimize window' }));
    });
    expect(screen.getByRole('alert').textContent).toBe('Could not complete the window action.');
  });
});

describe('CompanyDetailsForm', () => {
  it('sends an empty country as empty, awaits onSaved, then shows the back end message', async () => {
    let finishSaved!: () => void;
    const onSaved = vi.fn(() => new Promise<void>((resolve) => (finishSaved = resolve)));
    const account = accountView({ user: signedInUser, businessName: 'Ceylon Trading', businessType: 'salon', message: 'Company details saved on this device.' });
    const { run } = withAccount(<CompanyDetailsForm onSaved={onSaved} navigate={vi.fn()} />, account);
    fireEvent.change(screen.getByLabelText('Country'), { target: { value: '' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save company details' }));
    });
    expect(run).toHaveBeenCalledWith('update_company_details', {
      businessName: 'Ceylon Trading',
      ownerName: 'Maren Ostwick',
      phone: '',
      country: '',
      businessType: 'salon',
      address: '',
    });
    expect(onSaved).toHaveBeenCalledWith('Ceylon Trading');
    expect(screen.queryByRole('status')).toBeNull();
    await act(async () => finishSaved());
    expect(screen.getByRole('status').textContent).toBe('Company details saved on this device.');
  });

  it('shows no notice when the save or onSaved fails, and opens Business setup on request', async () => {
    const navigate = vi.fn();
    const onSaved = vi.fn().mockRejectedValue(new Error('reload failed'));
    withAccount(<CompanyDetailsForm onSaved={onSaved} navigate={navigate} />, accountView({ user: signedInUser, businessName: 'X', businessType: 'retail' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save company details' }));
    });
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open invoice preferences' }));
    expect(navigate).toHaveBeenCalledWith('Business setup');
  });
});
