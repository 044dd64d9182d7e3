// The sign-in screen: portal sign-in, portal sign-up, the offline local password and Google.
// It never navigates: the gate replaces it once an action answers with a signed-in user.

import { ArrowUpRight, Check, FileText, Moon, ShieldCheck, Sparkles, Sun } from 'lucide-react';
import { useState, type FormEvent, type MouseEvent, type ReactNode } from 'react';
import { WindowButtons } from '../components/WindowButtons';
import { FIELD_LIMITS } from '../lib/fieldLimits';
import { isDesktop } from '../lib/ipc';
import { readStored, removeStored, STORAGE_KEYS, writeStored } from '../lib/storage';
import type { RunAccountAction } from '../account/context';
import type { WindowAction } from '../lib/types';
import { keepTheme, pressStartsDrag, sendWindowAction, storedTheme, type Theme } from '../lib/window';

export const SIGN_IN_WINDOW_ERROR = 'The window action could not be completed.';
export const BUSY_TEXT = 'Connecting… For Google, complete sign-in in your browser. This may take up to two minutes.';

type Props = {
  busy: boolean;
  error: string;
  message: string;
  run: RunAccountAction;
  googleMark: ReactNode;
  onPreview: () => void;
  localPasswordAvailable: boolean;
};

type Mode = 'signin' | 'signup' | 'local';

const TEXTS: Record<Mode, {
  heading: string;
  description: string;
  divider: string;
  minLength: number;
  autoComplete: string;
  placeholder: string;
  offlineNote: string;
  submit: string;
  foot: string;
}> = {
  signin: {
    heading: 'Welcome back.',
    description: 'Sign in with your email to open your business workspace.',
    divider: 'or continue with email',
    minLength: 1,
    autoComplete: 'current-password',
    placeholder: 'Enter your password',
    offlineNote: 'Sign in online once. Set a local password in Settings to sign in after you sign out.',
    submit: 'Sign in to workspace',
    foot: 'Sign in to open your invoice and expense dashboard.',
  },
  signup: {
    heading: 'Create your account.',
    description: 'Create your Corvane account online, then keep your business records on this computer.',
    divider: 'or continue with email',
    minLength: 8,
    autoComplete: 'new-password',
    placeholder: 'Create a password (8+ characters)',
    offlineNote: 'Sign in online once. Set a local password in Settings to sign in after you sign out.',
    submit: 'Create account',
    foot: 'Create your account to manage invoices and expenses.',
  },
  local: {
    heading: 'Welcome back offline.',
    description: 'Use the local password you created in Settings for this computer.',
    divider: 'local password',
    minLength: 1,
    autoComplete: 'current-password',
    placeholder: 'Enter your local password',
    offlineNote: 'This password works only on this computer.',
    submit: 'Open local workspace',
    foot: 'Sign in to open your invoice and expense dashboard.',
  },
};

const WEEK: [string, string][] = [
  ['M', '16'],
  ['T', '17'],
  ['W', '18'],
  ['T', '19'],
  ['F', '20'],
  ['S', '21'],
  ['S', '22'],
];

export function SignInScreen({ busy, error, message, run, googleMark, onPreview, localPasswordAvailable }: Props) {
  const desktop = isDesktop();
  const [signUpMode, setSignUpMode] = useState(false);
  const [localPasswordMode, setLocalPasswordMode] = useState(false);
  const [showPassword, setShowPassword] = useState(false);
  const [password, setPassword] = useState('');
  const [email, setEmail] = useState(() => readStored(STORAGE_KEYS.rememberEmail));
  const [rememberEmail, setRememberEmail] = useState(() => readStored(STORAGE_KEYS.rememberEmail) !== '');
  const [loginTheme, setLoginTheme] = useState<Theme>(() => storedTheme(STORAGE_KEYS.loginTheme));
  const [windowError, setWindowError] = useState('');

  const mode: Mode = localPasswordMode ? 'local' : signUpMode ? 'signup' : 'signin';
  const texts = TEXTS[mode];

  function signInWindowAction(action: WindowAction) {
    sendWindowAction(action, setWindowError, SIGN_IN_WINDOW_ERROR);
  }

  function storyPress(event: MouseEvent<HTMLElement>) {
    if (desktop && pressStartsDrag(event)) signInWindowAction('drag');
  }

  function toolbarPress(event: MouseEvent<HTMLElement>) {
    if (desktop && event.button === 0 && event.target === event.currentTarget) signInWindowAction('drag');
  }

  function chooseLoginTheme(theme: Theme) {
    setLoginTheme(theme);
    writeStored(STORAGE_KEYS.loginTheme, theme);
    keepTheme(theme);
  }

  function switchAccessMode(signUp: boolean) {
    setSignUpMode(signUp);
    setLocalPasswordMode(false);
    setPassword('');
  }

  function toggleLocalPassword() {
    setLocalPasswordMode((on) => !on);
    setPassword('');
  }

  function changeRemember(on: boolean) {
    setRememberEmail(on);
    if (!on) removeStored(STORAGE_KEYS.rememberEmail);
  }

  async function submitSignIn(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (busy) return;
    if (rememberEmail) writeStored(STORAGE_KEYS.rememberEmail, email.trim());
    else removeStored(STORAGE_KEYS.rememberEmail);
    const input: Record<string, unknown> = {};
    new FormData(event.currentTarget).forEach((value, key) => {
      input[key] = typeof value === 'string' ? value : '';
    });
    input.rememberSession = !localPasswordMode;
    const action = localPasswordMode ? 'local_login' : signUpMode ? 'signup' : 'login';
    try {
      await run(action, input);
    } finally {
      setPassword('');
    }
  }

  return (
    <div className="reference-login" data-login-theme={loginTheme}>
      <section className="rl-story" onMouseDown={storyPress}>
        <div className="rl-brand" role="group" aria-label="Corvane Quillon">
          <span className="rl-logo">
            <img src="/branding/corvane-quillon-symbol.png" alt="" />
          </span>
          <span className="rl-brand-name">
            <span className="rl-wordmark" aria-hidden="true" />
            <small>QUILLON</small>
          </span>
        </div>
        <div className="rl-story-content">
          <p className="rl-kicker">
            <i /> A LITTLE MORE ROOM TO GROW
          </p>
          <h1>
            Beautifully organized.
            <br />
            Effortlessly yours.
          </h1>
          <p className="rl-description">A calmer way to bring your invoices, expenses, and everyday business together.</p>
          <span className="rl-micro">YOUR BUSINESS IN HARMONY</span>
          <div className="rl-sample">
            <div className="rl-sample-title">
              <div>
                <span className="rl-micro">SAMPLE WORKSPACE</span>
                <strong>A clearer business day.</strong>
              </div>
              <span className="rl-small-icon">
                <FileText size={15} />
              </span>
            </div>
            <div className="rl-week" role="group" aria-label="Illustrative business week">
              {WEEK.map(([letter, day], index) => (
                <span key={day} className={index === 1 ? 'selected' : undefined}>
                  <small>{letter}</small>
                  <b>{day}</b>
                </span>
              ))}
            </div>
            <div className="rl-sample-row">
              <div>
                <b>INV</b>
                <small>Draft</small>
              </div>
              <div>
                <b>Client invoice</b>
                <small>Every detail ready for your next step.</small>
              </div>
              <i />
            </div>
            <div className="rl-sample-row">
              <div>
                <b>EXP</b>
                <small>Paid</small>
              </div>
              <div>
                <b>Business expense</b>
                <small>A little clarity. Everything in view.</small>
              </div>
              <i />
            </div>
            <p className="rl-sample-foot">•{' \u00a0'}Thoughtfully organized</p>
          </div>
        </div>
        <div className="rl-orbits" aria-hidden="true" />
        <div className="rl-reassurance">
          <span className="rl-tick">
            <Check size={14} />
          </span>
          <div>
            <b>All set. All together.</b>
            <small>More time for what you do best.</small>
          </div>
          <Sparkles size={15} className="rl-sparkle" />
        </div>
      </section>

      <section className="rl-access">
        <div className="rl-toolbar" onMouseDown={toolbarPress}>
          <select className="rl-language" aria-label="Language" value="en" onChange={() => undefined}>
            <option value="en">English</option>
          </select>
          <div className="rl-toolbar-right">
            <div className="rl-theme" role="group" aria-label="Appearance">
              <button
                type="button"
                aria-pressed={loginTheme === 'light'}
                className={loginTheme === 'light' ? 'selected' : undefined}
                onClick={() => chooseLoginTheme('light')}
              >
                <Sun size={12} /> Light
              </button>
              <button
                type="button"
                aria-pressed={loginTheme === 'dark'}
                className={loginTheme === 'dark' ? 'selected' : undefined}
                onClick={() => chooseLoginTheme('dark')}
              >
                <Moon size={12} /> Dark
              </button>
            </div>
            {desktop && <WindowButtons look="signin" onAction={signInWindowAction} />}
          </div>
        </div>

        <div className={signUpMode ? 'rl-form-wrap rl-signup' : 'rl-form-wrap'}>
          <span className="rl-entry-icon">
            <ArrowUpRight size={18} />
          </span>
          <span className="rl-micro">BUSINESS ACCESS</span>
          <h2>{texts.heading}</h2>
          <p className="rl-form-description">{texts.description}</p>
          <fieldset disabled={busy}>
            <div className="rl-tabs" role="group" aria-label="Account access">
              <button
                type="button"
                aria-pressed={!signUpMode}
                className={!signUpMode ? 'selected' : undefined}
                onClick={() => switchAccessMode(false)}
              >
                Sign in
              </button>
              <button
                type="button"
                aria-pressed={signUpMode}
                className={signUpMode ? 'selected' : undefined}
                onClick={() => switchAccessMode(true)}
              >
                Sign up
              </button>
            </div>
            {!localPasswordMode && (
              <button type="button" className="rl-google" onClick={() => void run('google', { rememberSession: true })}>
                {googleMark}
                {signUpMode ? 'Sign up with Google' : 'Sign in with Google'}
              </button>
            )}
            <div className="rl-divider">
              <span>{texts.divider}</span>
            </div>
            <form onSubmit={(event) => void submitSignIn(event)}>
              {signUpMode && (
                <div className="rl-signup-fields">
                  <label>
                    Full name
                    <input name="name" type="text" required maxLength={FIELD_LIMITS.personName} autoComplete="name" placeholder="Your full name" />
                  </label>
                  <label>
                    Business name
                    <input
                      name="businessName"
                      type="text"
                      required
                      maxLength={FIELD_LIMITS.businessName}
                      autoComplete="organization"
                      placeholder="Your business name"
                    />
                  </label>
                </div>
              )}
              <label>
                Email address
                <input
                  name="email"
                  type="email"
                  required
                  maxLength={FIELD_LIMITS.email}
                  autoComplete="email"
                  placeholder="you@yourbusiness.lk"
                  value={email}
                  onChange={(event) => setEmail(event.target.value)}
                />
              </label>
              <div className="rl-field">
                <div className="rl-password-label">
                  <label htmlFor="rl-password">Password</label>
                  <button
                    type="button"
                    aria-label={showPassword ? 'Hide password' : 'Show password'}
                    onClick={() => setShowPassword((shown) => !shown)}
                  >
                    {showPassword ? 'Hide' : 'Show'}
                  </button>
                </div>
                <input
                  id="rl-password"
                  name="password"
                  type={showPassword ? 'text' : 'password'}
                  required
                  minLength={texts.minLength}
                  maxLength={FIELD_LIMITS.password}
                  autoComplete={texts.autoComplete}
                  placeholder={texts.placeholder}
                  value={password}
                  onChange={(event) => setPassword(event.target.value)}
                />
              </div>
              {signUpMode && (
                <div className="rl-signup-fields">
                  <label>
                    Phone (optional)
                    <input name="phone" type="tel" maxLength={FIELD_LIMITS.phone} autoComplete="tel" placeholder="+94 …" />
                  </label>
                  <label>
                    Country
                    <input name="country" type="text" maxLength={FIELD_LIMITS.country} autoComplete="country-name" defaultValue="Sri Lanka" />
                  </label>
                </div>
              )}
              <label className="rl-remember">
                <input type="checkbox" checked={rememberEmail} onChange={(event) => changeRemember(event.target.checked)} />
                Remember my email on this computer
              </label>
              {desktop && <p className="rl-offline-note">{texts.offlineNote}</p>}
              <button type="submit" className="rl-submit">
                {busy ? 'Connecting…' : texts.submit}
                <ArrowUpRight size={15} />
              </button>
            </form>
            {localPasswordAvailable && !signUpMode && (
              <button type="button" className="rl-preview" onClick={toggleLocalPassword}>
                {localPasswordMode ? 'Use online sign-in' : 'Use local password on this computer'}
              </button>
            )}
          </fieldset>
          {busy && (
            <p className="rl-status" role="status">
              {BUSY_TEXT}
            </p>
          )}
          {(error || windowError) && (
            <p className="rl-error" role="alert">
              {error || windowError}
            </p>
          )}
          {message && <p className="rl-status">{message}</p>}
          <p className="rl-form-foot">{texts.foot}</p>
          <p className="rl-security">
            <ShieldCheck size={13} /> Stored on this device <b>·</b> Local business workspace
          </p>
          {!desktop && (
            <button type="button" className="rl-preview" onClick={onPreview}>
              Explore the read-only preview <ArrowUpRight size={12} />
            </button>
          )}
        </div>
      </section>
    </div>
  );
}

