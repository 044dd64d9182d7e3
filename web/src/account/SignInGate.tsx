// Binds the sign-in screen to the account context.

import { SignInScreen } from '../signin/SignInScreen';
import { GoogleMark } from '../signin/GoogleMark';
import { useAccount } from './context';

export function SignInGate({ onPreview }: { onPreview: () => void }) {
  const { account, busy, error, run } = useAccount();
  return (
    <SignInScreen
      busy={busy}
      error={error}
      message={account.message}
      run={run}
      googleMark={<GoogleMark />}
      onPreview={onPreview}
      localPasswordAvailable={!!account.hasLocalPassword}
    />
  );
}
