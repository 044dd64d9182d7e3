import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { WorkspaceChrome } from '../../src/workspace/chrome/WorkspaceChrome';
import type { WorkspaceChromeProps } from '../../src/workspace/shell/pageProps';
import { installBridge } from '../bridge';

function chrome(overrides: Partial<WorkspaceChromeProps> = {}) {
  const props: WorkspaceChromeProps = {
    desktop: true,
    canWrite: true,
    onOverview: vi.fn(),
    onNavigate: vi.fn(),
    onGuide: vi.fn(),
    onNewCustomer: vi.fn(),
    onInvoice: vi.fn(),
    onExpense: vi.fn(),
    onError: vi.fn(),
    ...overrides,
  };
  const view = render(
    <>
      <input aria-label="Search customers" />
      <input type="checkbox" aria-label="Remember" />
      <div contentEditable suppressContentEditableWarning aria-label="Notes" />
      <WorkspaceChrome {...props} />
    </>,
  );
  return { props, ...view };
}

type Press = Partial<KeyboardEventInit> & { target?: Element };

function press({ target, ...init }: Press) {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, altKey: true, shiftKey: true, ...init });
  act(() => {
    (target ?? document.body).dispatchEvent(event);
  });
  return event;
}

describe('shortcuts', () => {
  it('follow the physical key: KeyQ opens Quotations even where that key types "a"', () => {
    const { props } = chrome();
    const event = press({ code: 'KeyQ', key: 'A' });
    expect(props.onNavigate).toHaveBeenCalledWith('Quotations');
    expect(event.defaultPrevented).toBe(true);
    press({ code: 'KeyA', key: 'Q' });
    expect(props.onNavigate).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['KeyO', 'onOverview', undefined],
    ['KeyC', 'onNavigate', 'Customers'],
    ['KeyP', 'onNavigate', 'Products & services'],
    ['KeyV', 'onNavigate', 'Invoices'],
    ['KeyM', 'onNavigate', 'Payments'],
    ['KeyU', 'onNavigate', 'Suppliers'],
    ['KeyX', 'onNavigate', 'Expenses'],
    ['KeyR', 'onNavigate', 'Reports'],
    ['KeyS', 'onNavigate', 'Settings'],
    ['KeyG', 'onGuide', undefined],
    ['KeyN', 'onNewCustomer', undefined],
    ['KeyI', 'onInvoice', undefined],
    ['KeyE', 'onExpense', undefined],
  ] as const)('Alt+Shift+%s runs %s', (code, action, page) => {
    const { props } = chrome();
    press({ code });
    expect(props[action]).toHaveBeenCalledTimes(1);
    if (page) expect(props.onNavigate).toHaveBeenCalledWith(page);
  });

  it.each<[string, Press | ((inputs: HTMLElement[]) => Press)]>([
    ['a held key repeating', { code: 'KeyC', repeat: true }],
    ['no Alt', { code: 'KeyC', altKey: false }],
    ['no Shift', { code: 'KeyC', shiftKey: false }],
    ['Ctrl held', { code: 'KeyC', ctrlKey: true }],
    ['Meta held', { code: 'KeyC', metaKey: true }],
    ['a text field', () => ({ code: 'KeyC', target: screen.getByLabelText('Search customers') })],
    ['an editable element', () => ({ code: 'KeyC', target: screen.getByLabelText('Notes') })],
  ])('ignores %s', (_, init) => {
    const { props } = chrome();
    const event = press(typeof init === 'function' ? init([]) : init);
    expect(props.onNavigate).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });

  it('still works from a checkbox, and leaves a press another handler claimed', () => {
    const { props } = chrome();
    press({ code: 'KeyC', target: screen.getByLabelText('Remember') });
    expect(props.onNavigate).toHaveBeenCalledTimes(1);
    const claim = (event: KeyboardEvent) => event.preventDefault();
    document.body.addEventListener('keydown', claim);
    press({ code: 'KeyC' });
    document.body.removeEventListener('keydown', claim);
    expect(props.onNavigate).toHaveBeenCalledTimes(1);
  });

  it('ignores every shortcut while a modal is open', () => {
    const { props } = chrome();
    const modal = document.createElement('div');
    modal.setAttribute('role', 'dialog');
    modal.setAttribute('aria-modal', 'true');
    document.body.append(modal);
    press({ code: 'KeyC' });
    modal.remove();
    const open = document.createElement('dialog');
    open.setAttribute('open', '');
    document.body.append(open);
    press({ code: 'KeyK' });
    open.remove();
    expect(props.onNavigate).not.toHaveBeenCalled();
    expect(document.querySelector('.workspace-shortcuts-dialog[open]')).toBeNull();
  });

  it('leaves a disabled quick action to the browser', () => {
    const { props } = chrome({ canWrite: false });
    const event = press({ code: 'KeyN' });
    expect(props.onNewCustomer).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });

  it('act on the inputs of the latest drawing', () => {
    const first = vi.fn();
    const { props, rerender } = chrome({ canWrite: false });
    rerender(<WorkspaceChrome {...props} canWrite onNewCustomer={first} />);
    press({ code: 'KeyN' });
    expect(first).toHaveBeenCalledTimes(1);
  });
});

describe('the shortcuts dialog', () => {
  it('lists every shortcut, opens with its button or Alt+Shift+K and closes with its button', () => {
    chrome();
    const dialog = document.querySelector('dialog.workspace-shortcuts-dialog') as HTMLDialogElement;
    expect(dialog.open).toBe(false);
    press({ code: 'KeyK' });
    expect(dialog.open).toBe(true);
    const rows = Array.from(dialog.querySelectorAll('.shortcut-row')).map((row) => [row.querySelector('dt')?.textContent, Array.from(row.querySelectorAll('kbd')).map((key) => key.textContent).join('+')]);
    expect(rows[0]).toEqual(['Open overview', 'Alt+Shift+O']);
    expect(rows).toHaveLength(11 + 4 + 2);
    expect(rows.slice(-3)).toEqual([
      ['Record expense', 'Alt+Shift+E'],
      ['Close dialog', 'Esc'],
      ['Close window', 'Alt+F4'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Close shortcuts', hidden: true }));
    expect(dialog.open).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Shortcuts' }));
    expect(dialog.open).toBe(true);
  });

  it('in the browser preview has no drag strip, window buttons or "Close window" row', () => {
    const { container } = chrome({ desktop: false });
    expect(container.querySelector('.workspace-drag')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Close window' })).toBeNull();
    expect(container.textContent).not.toContain('Close window');
  });
});

describe('window actions', () => {
  it('a first press drags, a double click maximises, other buttons do nothing; a failure warns', async () => {
    const { calls } = installBridge({ auth_window: ({ action }) => (action === 'maximize' ? Promise.reject('cannot') : null) });
    const { container, props } = chrome();
    const strip = container.querySelector('.workspace-drag')!;
    fireEvent.mouseDown(strip, { button: 0, detail: 1 });
    fireEvent.mouseDown(strip, { button: 0, detail: 2 });
    fireEvent.mouseDown(strip, { button: 2, detail: 1 });
    await act(async () => {
      fireEvent.doubleClick(strip, { button: 0 });
    });
    expect(calls).toEqual([
      { name: 'auth_window', args: { action: 'drag' } },
      { name: 'auth_window', args: { action: 'maximize' } },
    ]);
    expect(props.onError).toHaveBeenCalledWith('Could not complete the window action.');
  });
});
