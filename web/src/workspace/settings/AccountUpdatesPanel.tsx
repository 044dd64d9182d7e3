// The account and updates sections of Settings. One panel serves both and stays mounted while the
// Settings page is shown, so a check or an installation in progress and its notice survive moving
// between the two sections. A new connection-settings object drops the release found so far.

import { LogOut, RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useAccount } from '../../account/context';
import { AccountAvatar } from '../../components/AccountAvatar';
import { errorText, invokeCommand, isDesktop } from '../../lib/ipc';
import type { UpdateInfo } from '../../lib/types';
import { LocalPasswordPanel } from './LocalPasswordPanel';

export const UP_TO_DATE = 'You are up to date on this channel.';
export const INSTALL_STARTING = 'Downloading and verifying the update. A workspace backup will be created before installation.';
export const INSTALLER_STARTED = 'Installer started. Follow the installer to finish the update.';
export const APP_VERSION = '1.0.0';

export function AccountUpdatesPanel({ section }: { section: 'account' | 'updates' }) {
  const { account, busy, error, run } = useAccount();
  const desktop = isDesktop();
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [updateBusy, setUpdateBusy] = useState(false);
  const [updateNotice, setUpdateNotice] = useState('');
  const shownConfig = useRef(account.config);

  useEffect(() => {
    if (shownConfig.current === account.config) return;
    shownConfig.current = account.config;
    setUpdateInfo(null);
    setUpdateNotice('');
  }, [account.config]);

  async function checkForUpdates() {
    setUpdateBusy(true);
    setUpdateNotice('');
    setUpdateInfo(null);
    try {
      const info = await invokeCommand('check_update');
      setUpdateInfo(info);
      if (!info?.version) setUpdateNotice(UP_TO_DATE);
    } catch (reason) {
      setUpdateNotice(errorText(reason));
    } finally {
      setUpdateBusy(false);
    }
  }

  async function installAvailableUpdate() {
    if (!updateInfo?.version) return;
    setUpdateBusy(true);
    setUpdateNotice(INSTALL_STARTING);
    try {
      await invokeCommand('install_update', { version: updateInfo.version });
      setUpdateNotice(INSTALLER_STARTED);
      setUpdateInfo(null);
    } catch (reason) {
      setUpdateNotice(errorText(reason));
    } finally {
      setUpdateBusy(false);
    }
  }

  const offline = account.mode === 'offline';
  const channel = account.config?.updateChannel === 'stable' ? 'Stable' : 'Beta';

  return (
    <div className="account-settings">
      <section className="account-section" aria-label="Account" hidden={section !== 'account'}>
        <div className="account-section-head">
          <div className="account-identity">
            <AccountAvatar user={account.user} />
            <div>
              <h3>{offline ? 'Offline account' : 'Account & portal'}</h3>
              <p>{account.user?.email || 'Desktop sign-in required'}</p>
            </div>
          </div>
          <button type="button" className="secondary button" disabled={busy || updateBusy || !desktop} onClick={() => void run('logout', {})}>
            <LogOut size={15} />
            Sign out
          </button>
        </div>
        {error && (
          <p className="error" role="alert">
            {error}
          </p>
        )}
        {account.message && (
          <p className="notice" role="status">
            {account.message}
          </p>
        )}
        {!offline && <p className="form-help">Signing out keeps your business records on this computer; sign in again to open them.</p>}
        <LocalPasswordPanel />
      </section>
      <fieldset disabled={busy || updateBusy || !desktop} hidden={section !== 'updates'}>
        <div className="updates-section">
          <p>
            Version {APP_VERSION} · {channel} channel
          </p>
          <p className="form-help">Updates must carry a valid release signature. Your local database is backed up before the installer opens.</p>
          <button type="button" className="secondary button" disabled={updateBusy} onClick={() => void checkForUpdates()}>
            <RefreshCw size={14} />
            {updateBusy ? 'Please wait…' : 'Check for updates'}
          </button>
          {updateInfo?.version && (
            <div className="update-release">
              <strong>Version {updateInfo.version} is available</strong>
              <p className="preserve">{updateInfo.notes || 'No release notes supplied.'}</p>
              <button type="button" className="primary button" disabled={updateBusy} onClick={() => void installAvailableUpdate()}>
                Back up & install update
              </button>
              <p className="form-help">The installer may close and restart Quillon.</p>
            </div>
          )}
          {updateNotice && (
            <p className="notice" role="status">
              {updateNotice}
            </p>
          )}
        </div>
      </fieldset>
    </div>
  );
}
