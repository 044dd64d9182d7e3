import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { BUSY_TEXT, SignInScreen } from '../src/signin/SignInScreen';
import { installBridge } from './bridge';

function setup(props: Partial<Parameters<typeof SignInScreen>[0]> = {}) {
  const run = vi.fn().mockResolvedValue(true);
  const onPreview = vi.fn();
  const utils = render(
    <SignInScreen busy={false} error="" message="" run={run} googleMark={<svg data-testid="g" />} onPreview={onPreview} localPasswordAvailable={false} {...props} />,
  );
  return { run, onPreview, ...utils };
}

const email = () => screen.getByLabelText('Email address') as HTMLInputElement;
const password = () => screen.getByLabelText('Password') as HTMLInputElement;
const submit = async () => {
  await act(async () => {
    fireEvent.submit(email().closest('form')!);
  });
};

describe('SignInScreen', () => {
  it('sends login with exactly the form fields and rememberSession, then clears the password', async () => {
    installBridge({ auth_window: () => null });
    const { run } = setup();
    // The e-mail field's own sanitising drops outer blanks; letter case is sent as typed.
    fireEvent.change(email(), { target: { value: 'Owner@Shop.lk' } });
    fireEvent.change(password(), { target: { value: 'p' } });
    const box = screen.getByLabelText('Remember my email on this computer') as HTMLInputElement;
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    await submit();
    expect(run).toHaveBeenCalledWith('login', { email: 'Owner@Shop.lk', password: 'p', rememberSession: true });
    expect(password().value).toBe('');
    expect(window.localStorage.getItem('corvane-quillon-remember-email')).toBe('Owner@Shop.lk');
  });

  it('sends signup with every sign-up field as typed', async () => {
    const { run } = setup();
    fireEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(screen.getByRole('heading', { name: 'Create your account.' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Full name'), { target: { value: 'Maren Ostwick ' } });
    fireEvent.change(screen.getByLabelText('Business name'), { target: { value: 'Ceylon Trading' } });
    fireEvent.change(email(), { target: { value: 'm@c.lk' } });
    fireEvent.change(password(), { target: { value: 'longenough' } });
    fireEvent.change(screen.getByLabelText('Phone (optional)'), { target: { value: '+94 77' } });
    expect(password().minLength).toBe(8);
    expect(password().autocomplete).toBe('new-password');
    await submit();
    expect(run).toHaveBeenCalledWith('signup', {
      name: 'Maren Ostwick ',
      businessName: 'Ceylon Trading',
      email: 'm@c.lk',
      password: 'longenough',
      phone: '+94 77',
      country: 'Sri Lanka',
      rememberSession: true,
    });
  });

  it('offers the local password only when one exists, and sends local_login without remembering the session', async () => {
    installBridge({ auth_window: () => null });
    const { run, unmount } = setup();
    expect(screen.queryByRole('button', { name: 'Use local password on this computer' })).toBeNull();
    unmount();
    const second = setup({ localPasswordAvailable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Use local password on this computer' }));
    expect(screen.getByRole('heading', { name: 'Welcome back offline.' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /with Google/ })).toBeNull();
    expect(screen.getByText('local password')).toBeTruthy();
    expect(screen.getByText('This password works only on this computer.')).toBeTruthy();
    fireEvent.change(email(), { target: { value: 'm@c.lk' } });
    fireEvent.change(password(), { target: { value: 'x' } });
    await submit();
    expect(second.run).toHaveBeenCalledWith('local_login', { email: 'm@c.lk', password: 'x', rememberSession: false });
    expect(run).not.toHaveBeenCalled();
    // The Sign up tab has no local-password switch and leaves local mode.
    fireEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(screen.queryByRole('button', { name: /local password|online sign-in/ })).toBeNull();
  });

  it('changing tabs clears the password and keeps the e-mail', () => {
    setup();
    fireEvent.change(email(), { target: { value: 'keep@me.lk' } });
    fireEvent.change(password(), { target: { value: 'secret' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(password().value).toBe('');
    expect(email().value).toBe('keep@me.lk');
  });

  it('prefills a remembered e-mail and forgets it as soon as the box is unticked', () => {
    window.localStorage.setItem('corvane-quillon-remember-email', 'saved@shop.lk');
    setup();
    const box = screen.getByLabelText('Remember my email on this computer') as HTMLInputElement;
    expect(email().value).toBe('saved@shop.lk');
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(window.localStorage.getItem('corvane-quillon-remember-email')).toBeNull();
  });

  it('sends google with rememberSession from either tab', () => {
    const { run } = setup();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Google' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sign up with Google' }));
    expect(run.mock.calls).toEqual([
      ['google', { rememberSession: true }],
      ['google', { rememberSession: true }],
    ]);
  });

  it('while busy disables the controls, shows the progress line and ignores a send', async () => {
    const { run } = setup({ busy: true });
    expect((screen.getByRole('button', { name: /Connecting…/ }) as HTMLButtonElement).closest('fieldset')!.disabled).toBe(true);
    expect(screen.getByText(BUSY_TEXT)).toBeTruthy();
    await submit();
    expect(run).not.toHaveBeenCalled();
  });

  it('shows the account error before a window error, and the window error alone otherwise', async () => {
    installBridge({ auth_window: () => Promise.reject('no window') });
    const { rerender, run, onPreview } = setup();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Close window' }));
    });
    expect(screen.getByRole('alert').textContent).toBe('The window action could not be completed.');
    rerender(<SignInScreen busy={false} error="Email or local password is incorrect." message="" run={run} googleMark={null} onPreview={onPreview} localPasswordAvailable={false} />);
    expect(screen.getByRole('alert').textContent).toBe('Email or local password is incorrect.');
  });

  it('drags the window from the story panel and the bare toolbar only', async () => {
    const { calls } = installBridge({ auth_window: () => null });
    const { container } = setup();
    const story = container.querySelector('.rl-story')!;
    fireEvent.mouseDown(story.querySelector('h1')!, { button: 0 });
    fireEvent.mouseDown(story.querySelector('h1')!, { button: 2 });
    fireEvent.mouseDown(container.querySelector('.rl-toolbar')!, { button: 0 });
    fireEvent.mouseDown(container.querySelector('.rl-language')!, { button: 0 });
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Dark' }), { button: 0 });
    await act(async () => undefined);
    expect(calls).toEqual([
      { name: 'auth_window', args: { action: 'drag' } },
      { name: 'auth_window', args: { action: 'drag' } },
    ]);
  });

  it('outside the desktop program has no window buttons, no offline note and offers the preview', () => {
    const { onPreview } = setup();
    expect(screen.queryByRole('button', { name: 'Close window' })).toBeNull();
    expect(screen.queryByText(/Sign in online once/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Explore the read-only preview/ }));
    expect(onPreview).toHaveBeenCalled();
  });

  it('stores the chosen theme for the sign-in screen and the workspace', () => {
    const { container } = setup();
    expect(container.querySelector('.reference-login')!.getAttribute('data-login-theme')).toBe('light');
    fireEvent.click(screen.getByRole('button', { name: 'Dark' }));
    expect(container.querySelector('.reference-login')!.getAttribute('data-login-theme')).toBe('dark');
    expect(window.localStorage.getItem('corvane-quillon-login-theme')).toBe('dark');
    expect(window.localStorage.getItem('corvane-quillon-theme')).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(screen.getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
  });
});
