import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { AccountContext, type AccountContextValue } from '../../src/account/context';
import { defaultPreferences, loadPreferences } from '../../src/lib/preferences';
import type { AccountView, UpdateInfo } from '../../src/lib/types';
import { UserGuide } from '../../src/workspace/guide/UserGuide';
import { AccountUpdatesPanel, UP_TO_DATE } from '../../src/workspace/settings/AccountUpdatesPanel';
import { BACKUP_VERIFIED, BackupPanel } from '../../src/workspace/settings/BackupPanel';
import { PASSWORDS_DIFFER } from '../../src/workspace/settings/LocalPasswordPanel';
import { PreferencesPanel, RESET_QUESTION, SAVED_NOTICE } from '../../src/workspace/settings/PreferencesPanel';
import { SettingsPage } from '../../src/workspace/settings/SettingsPage';
import type { SettingsPageProps } from '../../src/workspace/shell/pageProps';
import { emptySnapshot } from '../../src/lib/ledger';
import { accountView, deferred, installBridge, signedInUser } from '../bridge';

function accountValue(account: AccountView, overrides: Partial<AccountContextValue> = {}): AccountContextValue {
  return { account, busy: false, error: '', run: vi.fn().mockResolvedValue(true), ...overrides };
}

async function chooseFile(input: HTMLElement, text: string) {
  const file = new File([text], 'backup.json', { type: 'application/json' });
  await act(async () => {
    fireEvent.change(input, { target: { files: [file] } });
  });
}

describe('BackupPanel inspection', () => {
  it.each([
    ['{"workspace_records": []}', BACKUP_VERIFIED, 1],
    ['{"other": 1}', 'Restore error: Error: Invalid backup file format. Expected Corvane Quillon backup.', 0],
    ['{"snapshot": 1}', 'Restore error: Error: Invalid backup file format. Expected Corvane Quillon backup.', 0],
    ['not json', /^Restore error: SyntaxError: /, 0],
  ])('%s ends with its message', async (text, message, reloads) => {
    const onRestored = vi.fn().mockResolvedValue(undefined);
    const { container } = render(<BackupPanel data={null} records={null} onRestored={onRestored} />);
    await chooseFile(container.querySelector('input[type=file]')!, text);
    expect(container.querySelector('.notice')!.textContent).toMatch(message);
    expect(onRestored).toHaveBeenCalledTimes(reloads);
    expect((container.querySelector('input[type=file]') as HTMLInputElement).disabled).toBe(false);
  });

  it('words the file section as a check that restores nothing', () => {
    const { container } = render(<BackupPanel data={null} records={null} onRestored={vi.fn()} />);
    const section = container.querySelector('.backup-restore') as HTMLElement;
    within(section).getByRole('heading', { name: 'Check a backup file' });
    within(section).getByText('Check that a previously exported Corvane Quillon .json file is a complete backup. The file is only read; no records are restored from it.');
    within(section).getByLabelText('Choose backup file (.json)');
    expect(section.textContent).not.toMatch(/Restore from|Inspect or restore/);
  });

  it('a failing reload is reported as a restore error', async () => {
    const { container } = render(<BackupPanel data={null} records={null} onRestored={() => Promise.reject(new TypeError('offline'))} />);
    await chooseFile(container.querySelector('input[type=file]')!, '{"workspace_records": []}');
    expect(container.querySelector('.notice')!.textContent).toBe('Restore error: TypeError: offline');
  });
});

describe('PreferencesPanel', () => {
  function panel() {
    const onUpdated = vi.fn();
    const utils = render(<PreferencesPanel onUpdated={onUpdated} />);
    return { onUpdated, ...utils };
  }

  it.each([
    ['Default Low Stock Alert Threshold', '', 'defaultLowStockThreshold', 1],
    ['Default Low Stock Alert Threshold', '0', 'defaultLowStockThreshold', 1],
    ['Default Low Stock Alert Threshold', '-4', 'defaultLowStockThreshold', 1],
    ['Default Low Stock Alert Threshold', '12', 'defaultLowStockThreshold', 12],
    ['Overdue Invoice Notice (Days past due)', '5', 'overdueAlertDays', 5],
    ['Overdue Invoice Notice (Days past due)', '', 'overdueAlertDays', 0],
  ])('%s typed %j stores %j', (label, typed, key, stored) => {
    const { onUpdated } = panel();
    fireEvent.click(screen.getByRole('button', { name: 'Alerts & Inventory' }));
    fireEvent.change(screen.getByLabelText(label), { target: { value: typed } });
    fireEvent.click(screen.getByRole('button', { name: 'Save preferences' }));
    expect(loadPreferences()[key]).toBe(stored);
    expect(onUpdated).toHaveBeenCalledWith(expect.objectContaining({ [key]: stored }));
  });

  it('stores the payment term as a number and the yes-or-no lists as booleans', () => {
    panel();
    fireEvent.change(screen.getByLabelText('Default Invoice Payment Term'), { target: { value: '30' } });
    fireEvent.click(screen.getByRole('button', { name: 'Localization & Currency' }));
    fireEvent.change(screen.getByLabelText('Decimal Cents Precision'), { target: { value: 'round' } });
    fireEvent.click(screen.getByRole('button', { name: 'Backup Schedule' }));
    fireEvent.change(screen.getByLabelText('Include Image Avatars in Backup'), { target: { value: 'no' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save preferences' }));
    const stored = JSON.parse(window.localStorage.getItem('corvane-quillon-preferences')!);
    expect(stored).toMatchObject({ defaultDueDays: 30, numberDecimals: false, includeImagesInBackup: false, soundEffects: false });
    expect(Object.keys(stored)).toEqual(Object.keys(defaultPreferences));
    expect(screen.getByRole('status').textContent).toBe(SAVED_NOTICE);
  });

  it('a tax rate of 12.345 blocks the form button but not the heading button', () => {
    const { onUpdated } = panel();
    fireEvent.change(screen.getByLabelText('Default Tax Rate (%)'), { target: { value: '12.345' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save all preferences' }));
    expect(onUpdated).not.toHaveBeenCalled();
    expect(window.localStorage.getItem('corvane-quillon-preferences')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save preferences' }));
    expect(loadPreferences().defaultTaxRate).toBe('12.345');
  });

  it('reset asks first; declining changes nothing, accepting stores the defaults', () => {
    window.localStorage.setItem('corvane-quillon-preferences', JSON.stringify({ defaultDueDays: 7 }));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    const { onUpdated } = panel();
    fireEvent.click(screen.getByRole('button', { name: 'Reset defaults' }));
    expect(confirm).toHaveBeenCalledWith(RESET_QUESTION);
    expect(loadPreferences().defaultDueDays).toBe(7);
    expect(onUpdated).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Reset defaults' }));
    expect(loadPreferences().defaultDueDays).toBe(14);
    expect((screen.getByLabelText('Default Invoice Payment Term') as HTMLSelectElement).value).toBe('14');
    expect(onUpdated).toHaveBeenCalledWith(defaultPreferences);
    confirm.mockRestore();
  });

  it('a refused write shows no notice and tells nobody', () => {
    const { onUpdated } = panel();
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Save preferences' }));
    setItem.mockRestore();
    expect(onUpdated).not.toHaveBeenCalled();
    expect(screen.queryByText(SAVED_NOTICE)).toBeNull();
  });
});

describe('AccountUpdatesPanel', () => {
  it('checks for updates, shows a release with its notes, and drops it when the connection settings change', async () => {
    const answer = deferred<unknown>();
    const { calls } = installBridge({ check_update: () => answer.promise as Promise<UpdateInfo> });
    const account = accountView({ user: signedInUser, canWrite: true });
    const { rerender } = render(
      <AccountContext.Provider value={accountValue(account)}>
        <AccountUpdatesPanel section="updates" />
      </AccountContext.Provider>,
    );
    expect(screen.getByText('Version 1.0.0 · Stable channel')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(screen.getByRole('button', { name: 'Please wait…' })).toHaveProperty('disabled', true);
    await act(async () => answer.resolve({ currentVersion: '1.0.0', notes: 'Faster\nsafer', version: '1.1.0' }));
    expect(calls).toEqual([{ name: 'check_update', args: {} }]);
    expect(screen.getByText('Version 1.1.0 is available')).toBeTruthy();
    expect(document.querySelector('.preserve')!.textContent).toBe('Faster\nsafer');
    // The same settings object (a status poll) keeps the release; a new one drops it.
    rerender(
      <AccountContext.Provider value={accountValue(account)}>
        <AccountUpdatesPanel section="account" />
      </AccountContext.Provider>,
    );
    rerender(
      <AccountContext.Provider value={accountValue(account)}>
        <AccountUpdatesPanel section="updates" />
      </AccountContext.Provider>,
    );
    expect(screen.getByText('Version 1.1.0 is available')).toBeTruthy();
    rerender(
      <AccountContext.Provider value={accountValue({ ...account, config: { ...account.config, updateChannel: 'beta' } })}>
        <AccountUpdatesPanel section="updates" />
      </AccountContext.Provider>,
    );
    expect(screen.queryByText('Version 1.1.0 is available')).toBeNull();
    expect(screen.getByText('Version 1.0.0 · Beta channel')).toBeTruthy();
  });

  it.each([
    [{ currentVersion: '1.0.0', version: null }, UP_TO_DATE],
    ['Could not check for updates. Check your connection and published release settings.', 'Could not check for updates. Check your connection and published release settings.'],
  ])('a check answering %j shows %j', async (outcome, notice) => {
    installBridge({ check_update: () => (typeof outcome === 'string' ? Promise.reject(outcome) : (outcome as UpdateInfo)) });
    render(
      <AccountContext.Provider value={accountValue(accountView({ user: signedInUser }))}>
        <AccountUpdatesPanel section="updates" />
      </AccountContext.Provider>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Check for updates' })));
    expect(screen.getByRole('status').textContent).toBe(notice);
    expect(document.querySelector('.update-release')).toBeNull();
  });

  it('a mismatched confirmation sends nothing', async () => {
    installBridge({});
    const value = accountValue(accountView({ user: signedInUser }));
    render(
      <AccountContext.Provider value={value}>
        <AccountUpdatesPanel section="account" />
      </AccountContext.Provider>,
    );
    fireEvent.change(screen.getByLabelText('New local password'), { target: { value: 'a-long-password' } });
    fireEvent.change(screen.getByLabelText('Confirm new password'), { target: { value: 'a-long-passwort' } });
    await act(async () => fireEvent.submit(screen.getByRole('button', { name: 'Create local password' }).closest('form')!));
    expect(screen.getByRole('status').textContent).toBe(PASSWORDS_DIFFER);
    expect(value.run).not.toHaveBeenCalled();
  });

  it('an offline account has no password panel and no sign-out help; outside the desktop program everything is disabled', () => {
    render(
      <AccountContext.Provider value={accountValue(accountView({ user: signedInUser, mode: 'offline' }))}>
        <AccountUpdatesPanel section="account" />
      </AccountContext.Provider>,
    );
    expect(screen.getByText('Offline account')).toBeTruthy();
    expect(screen.queryByText(/local password/i)).toBeNull();
    expect(document.querySelector('.form-help')?.closest('[hidden]')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Sign out' })).toHaveProperty('disabled', true);
  });
});

function settingsProps(overrides: Partial<SettingsPageProps> = {}): SettingsPageProps {
  return {
    initialSection: 'profile',
    setActive: vi.fn(),
    business: 'Corvane Solutions',
    setBusiness: vi.fn(),
    workspaceImage: '',
    saveImage: vi.fn(),
    theme: 'light',
    setTheme: vi.fn(),
    navigate: vi.fn(),
    startTour: vi.fn(),
    onCompanySaved: vi.fn().mockResolvedValue(undefined),
    onPreferencesSaved: vi.fn(),
    data: emptySnapshot,
    records: [],
    ...overrides,
  };
}

function renderSettings(props: SettingsPageProps) {
  return render(
    <AccountContext.Provider value={accountValue(accountView({ user: signedInUser }))}>
      <SettingsPage {...props} />
    </AccountContext.Provider>,
  );
}

describe('SettingsPage', () => {
  it('choosing a section empties the search and moves the focus to the surface heading', () => {
    let section = 'profile';
    const props = settingsProps({ setActive: vi.fn((id: string) => (section = id)) });
    const { rerender } = renderSettings(props);
    fireEvent.change(screen.getByLabelText('Find a section'), { target: { value: 'dark' } });
    const nav = screen.getByRole('navigation', { name: 'Settings navigation' });
    expect(within(nav).getAllByRole('button').map((b) => b.textContent)).toEqual(['Appearance']);
    fireEvent.click(within(nav).getByRole('button', { name: 'Appearance' }));
    rerender(
      <AccountContext.Provider value={accountValue(accountView({ user: signedInUser }))}>
        <SettingsPage {...props} initialSection={section} />
      </AccountContext.Provider>,
    );
    expect((screen.getByLabelText('Find a section') as HTMLInputElement).value).toBe('');
    expect(document.activeElement?.id).toBe('settings-section-title');
    expect(screen.getByRole('button', { name: /Appearance/, current: true })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Find a section'), { target: { value: 'theme zebra' } });
    expect(screen.getByRole('status').textContent).toBe('No matching sections.');
  });

  it.each([['Ceylon Trading'], ['   ']])('saving the profile name %j stores it exactly as typed', (name) => {
    const props = settingsProps();
    renderSettings(props);
    fireEvent.change(screen.getByLabelText('Business display name'), { target: { value: name } });
    fireEvent.click(screen.getByRole('button', { name: 'Save profile' }));
    expect(window.localStorage.getItem('corvane-quillon-business')).toBe(name);
    expect(props.setBusiness).toHaveBeenCalledWith(name);
    expect(props.saveImage).not.toHaveBeenCalled();
    expect(screen.getByRole('status').textContent).toBe('Workspace profile saved on this device.');
  });

  it('a refused storage write is an error and keeps what was done before', () => {
    const props = settingsProps();
    renderSettings(props);
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Save profile' }));
    setItem.mockRestore();
    expect(screen.getByRole('alert').textContent).toBe('Could not save the workspace profile on this device.');
    expect(props.setBusiness).not.toHaveBeenCalled();
  });

  it('keeps the update panel mounted between the account and updates sections', async () => {
    installBridge({ check_update: () => ({ currentVersion: '1.0.0', version: null }) });
    const props = settingsProps({ initialSection: 'updates' });
    const value = accountValue(accountView({ user: signedInUser }));
    const { rerender } = render(
      <AccountContext.Provider value={value}>
        <SettingsPage {...props} />
      </AccountContext.Provider>,
    );
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Check for updates' })));
    for (const initialSection of ['account', 'backup', 'updates']) {
      rerender(
        <AccountContext.Provider value={value}>
          <SettingsPage {...props} initialSection={initialSection} />
        </AccountContext.Provider>,
      );
    }
    expect(screen.getByText(UP_TO_DATE)).toBeTruthy();
  });

  it('the error preview retry shows its notice', () => {
    renderSettings(settingsProps({ initialSection: 'errors' }));
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('status').textContent).toBe('Preview refreshed. Your workspace is working normally.');
    expect(document.querySelector('.settings-error-preview .workspace-recovery')!.getAttribute('aria-label')).toBe('Error preview');
  });
});

describe('UserGuide', () => {
  it('keeps the typed text, spaces included, in the not-found line', () => {
    render(<UserGuide navigate={vi.fn()} openProfile={vi.fn()} startTour={vi.fn()} />);
    fireEvent.change(screen.getByLabelText('Search topics, features & instructions'), { target: { value: '  zebra ' } });
    expect(screen.getByRole('status').textContent).toBe('No matching topics found for "  zebra ". Try searching for invoice, stock, bill, or backup.');
  });

  it('open buttons: Settings topics open the profile, others navigate to their page', () => {
    const navigate = vi.fn();
    const openProfile = vi.fn();
    render(<UserGuide navigate={navigate} openProfile={openProfile} startTour={vi.fn()} />);
    const buttons = screen.getAllByRole('button', { name: /^Open / });
    expect(buttons).toHaveLength(10);
    fireEvent.click(screen.getAllByRole('button', { name: 'Open Settings' })[1]);
    fireEvent.click(screen.getByRole('button', { name: 'Open Overview' }));
    expect(openProfile).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith('Overview');
  });
});
