// The signed-in user's picture or initials. Only Google account-picture hosts are ever loaded,
// without a referrer, so no other address can learn that the program is running.

import { useState } from 'react';
import type { User } from '../lib/types';
import { initials } from './initials';

const ACCOUNT_PICTURE = /^https:\/\/(?:[a-z0-9_-]+\.)+googleusercontent\.com\//i;

export function isAccountPictureUrl(url: string): boolean {
  return ACCOUNT_PICTURE.test(url);
}

export function AccountAvatar({ user }: { user?: User | null }) {
  const [failed, setFailed] = useState('');
  const displayName = user ? user.name.trim() || user.email : 'Corvane';
  const picture = user?.picture ?? '';
  if (picture && picture !== failed && isAccountPictureUrl(picture)) {
    return (
      <img
        className="avatar account-avatar"
        src={picture}
        alt={displayName}
        referrerPolicy="no-referrer"
        onError={() => setFailed(picture)}
      />
    );
  }
  return (
    <span className="avatar account-avatar" aria-label={displayName} title={displayName}>
      {initials(displayName)}
    </span>
  );
}
