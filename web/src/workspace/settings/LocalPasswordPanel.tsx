// Creating or changing the local password used to sign in on this computer without the portal,
// and the Google verification that resets a forgotten one. Nothing is sent while the new password
// and its confirmation differ.

import { ArrowRight } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { useAccount } from '../../account/context';
import { isDesktop } from '../../lib/ipc';

export const PASSWORDS_DIFFER = 'New passwords do not match.';
export const LOCAL_PASSWORD_SAVED = 'Local password saved. Sign out to use it on this computer.';
export const GOOGLE_VERIFIED = 'Google account verified. Enter a new local password below; your old password is not needed.';

export function LocalPasswordPanel() {
  const { account, busy, run } = useAccount();
  const desktop = isDesktop();
  const [currentPassword, setCurrentPassword] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const [passwordNotice, setPasswordNotice] = useState('');

  if (account.mode === 'offline') return null;
  const hasPassword = !!account.hasLocalPassword;
  const verified = !!account.canResetLocalPassword;
  const askCurrent = hasPassword && !verified;

  async function submitLocalPassword(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setPasswordNotice('');
    if (newPassword !== confirmPassword) {
      setPasswordNotice(PASSWORDS_DIFFER);
      return;
    }
    if (await run('set_local_password', { currentPassword, newPassword })) {
      setCurrentPassword('');
      setNewPassword('');
      setConfirmPassword('');
      setPasswordNotice(LOCAL_PASSWORD_SAVED);
    }
  }

  return (
    <div className="settings-group local-password">
      <h3>{hasPassword ? 'Change local password' : 'Create a local password'}</h3>
      <p>
        Use your registered email and this password to sign in on this computer when internet is unavailable. Your portal password is
        separate.
      </p>
      {askCurrent && (
        <button type="button" className="text-button" disabled={busy || !desktop} onClick={() => void run('google', { rememberSession: true })}>
          Forgot local password? Verify with Google to reset it
          <ArrowRight size={14} />
        </button>
      )}
      {verified && (
        <p className="notice" role="status">
          {GOOGLE_VERIFIED}
        </p>
      )}
      <form onSubmit={(event) => void submitLocalPassword(event)}>
        {askCurrent && (
          <label>
            Current local password
            <input type="password" autoComplete="current-password" required value={currentPassword} onChange={(event) => setCurrentPassword(event.target.value)} />
          </label>
        )}
        <label>
          New local password
          <input
            type="password"
            autoComplete="new-password"
            required
            minLength={10}
            maxLength={256}
            value={newPassword}
            onChange={(event) => setNewPassword(event.target.value)}
          />
        </label>
        <label>
          Confirm new password
          <input type="password" autoComplete="new-password" required value={confirmPassword} onChange={(event) => setConfirmPassword(event.target.value)} />
        </label>
        <button type="submit" className="secondary button" disabled={busy || !desktop}>
          {hasPassword ? 'Change local password' : 'Create local password'}
        </button>
        {passwordNotice && (
          <p className="notice" role="status">
            {passwordNotice}
          </p>
        )}
      </form>
    </div>
  );
}
