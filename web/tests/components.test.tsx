import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AccountAvatar, isAccountPictureUrl } from '../src/components/AccountAvatar';
import { BrandMark } from '../src/components/BrandMark';
import { RecordAvatar } from '../src/components/RecordAvatar';
import { RecoveryScreen } from '../src/components/RecoveryScreen';
import { WindowButtons } from '../src/components/WindowButtons';
import { WorkspaceErrorBoundary } from '../src/components/WorkspaceErrorBoundary';
import { WorkspaceToast } from '../src/components/WorkspaceToast';
import { initials } from '../src/components/initials';

describe('initials and record avatars', () => {
  it.each([
    ['Ceylon Trading Company', 'CT'],
    ['  maren   ostwick ', 'MO'],
    ['solo', 'S'],
    ['   ', ''],
    ['émile zola', 'ÉZ'],
  ])('%j gives %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it('shows the picture, or initials, or a star for a blank name', () => {
    const { container, rerender } = render(<RecordAvatar image="data:image/png;base64,AA==" name="Ann Lee" />);
    expect(container.querySelector('img.record-avatar')!.getAttribute('alt')).toBe('');
    rerender(<RecordAvatar image="" name="Ann Lee" />);
    expect(container.querySelector('.record-avatar.placeholder')!.textContent).toBe('AL');
    rerender(<RecordAvatar image="" name="   " />);
    expect(container.querySelector('.record-avatar.placeholder')!.textContent).toBe('✳');
  });
});

describe('AccountAvatar', () => {
  it.each([
    ['https://lh3.googleusercontent.com/a/photo', true],
    ['HTTPS://LH3.GOOGLEUSERCONTENT.COM/a', true],
    ['https://a.b_c.googleusercontent.com/x', true],
    ['https://googleusercontent.com/a', false],
    ['http://lh3.googleusercontent.com/a', false],
    ['https://lh3.googleusercontent.com.evil.example/a', false],
    ['https://evil.example/googleusercontent.com/', false],
    ['https://lh3.googleusercontent.com', false],
  ])('%s may be loaded: %s', (url, expected) => {
    expect(isAccountPictureUrl(url)).toBe(expected);
  });

  it('falls back to initials for no user, another host, and a picture that failed once', () => {
    const { container, rerender } = render(<AccountAvatar user={null} />);
    expect(container.textContent).toBe('C');
    expect(container.querySelector('span')!.getAttribute('aria-label')).toBe('Corvane');
    rerender(<AccountAvatar user={{ id: '1', name: ' ', email: 'zed@shop.lk', picture: 'https://evil.example/x.png' }} />);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('ZED@SHOP.LK'.slice(0, 1));
    const picture = 'https://lh3.googleusercontent.com/a/me';
    rerender(<AccountAvatar user={{ id: '1', name: 'Maren Ostwick', email: 'm@x.lk', picture }} />);
    const img = container.querySelector('img')!;
    expect(img.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(img.getAttribute('alt')).toBe('Maren Ostwick');
    fireEvent.error(img);
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toBe('MO');
  });
});

describe('small shared components', () => {
  it('brand mark in both forms', () => {
    const { container, rerender } = render(<BrandMark compact />);
    expect(screen.getByRole('img', { name: 'Corvane Quillon' })).toBeTruthy();
    expect(container.querySelector('.quillon-sidebar-badge img')!.getAttribute('src')).toBe('/branding/corvane-quillon-symbol.png');
    rerender(<BrandMark />);
    expect(container.querySelector('.corvane-wordmark')!.textContent).toBe('CORVANE QUILLONQUILLON');
  });

  it('window buttons report their actions and send nothing themselves', () => {
    const onAction = vi.fn();
    render(<WindowButtons onAction={onAction} />);
    for (const name of ['Minimize window', 'Maximize or restore window', 'Close window']) fireEvent.click(screen.getByRole('button', { name }));
    expect(onAction.mock.calls).toEqual([['minimize'], ['maximize'], ['close']]);
    expect(screen.getByRole('button', { name: 'Close window' }).getAttribute('title')).toBe('Close (Alt+F4)');
  });

  it('toast roles and titles follow the warning flag', () => {
    const dismiss = vi.fn();
    const { rerender } = render(<WorkspaceToast message="Customer not found." warning dismiss={dismiss} />);
    expect(screen.getByRole('alert').textContent).toBe('Please checkCustomer not found.');
    rerender(<WorkspaceToast message="Saved on this device." warning={false} dismiss={dismiss} />);
    expect(screen.getByRole('status').textContent).toBe('Workspace updateSaved on this device.');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss notification' }));
    expect(dismiss).toHaveBeenCalledOnce();
  });

  it('recovery screen in preview mode', () => {
    render(<RecoveryScreen preview overview={vi.fn()} retry={vi.fn()} />);
    expect(screen.getByRole('region', { name: 'Error preview' })).toBeTruthy();
    expect(screen.getByText('Preview · Something went wrong')).toBeTruthy();
  });
});

describe('WorkspaceErrorBoundary', () => {
  it('shows the recovery screen on a drawing failure and draws again on Try again', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let failing = true;
    function Page() {
      if (failing) throw new Error('broken page');
      return <p>page drawn</p>;
    }
    const overview = vi.fn();
    render(
      <WorkspaceErrorBoundary overview={overview}>
        <Page />
      </WorkspaceErrorBoundary>,
    );
    expect(screen.getByRole('region', { name: 'Workspace error' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByRole('region', { name: 'Workspace error' })).toBeTruthy();
    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText('page drawn')).toBeTruthy();
    failing = true;
    function Host() {
      const [n, setN] = useState(0);
      return (
        <WorkspaceErrorBoundary key={n} overview={() => setN(n + 1)}>
          <Page />
        </WorkspaceErrorBoundary>
      );
    }
    render(<Host />);
    failing = false;
    act(() => {
      fireEvent.click(screen.getAllByRole('button', { name: 'Back to overview →' })[0]);
    });
    expect(screen.getAllByText('page drawn').length).toBe(2);
    vi.restoreAllMocks();
  });
});
