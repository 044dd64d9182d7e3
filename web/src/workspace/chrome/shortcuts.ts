// The Alt+Shift letter shortcuts of the workspace: the two tables, and the tests a key press goes
// through before one of them runs. Letters are matched on the physical key ("Key" + letter, named
// by its place on a US keyboard), so a shortcut stays on its key whatever the keyboard layout.

import type { WorkspaceChromeProps } from '../shell/pageProps';

export type Shortcut = { letter: string; label: string; run: () => void; disabled?: boolean };

export function navigationShortcuts(props: WorkspaceChromeProps): Shortcut[] {
  const to = (page: string) => () => props.onNavigate(page);
  return [
    { letter: 'O', label: 'Open overview', run: props.onOverview },
    { letter: 'C', label: 'Open customers', run: to('Customers') },
    { letter: 'P', label: 'Open products & services', run: to('Products & services') },
    { letter: 'Q', label: 'Open quotations', run: to('Quotations') },
    { letter: 'V', label: 'Open invoices', run: to('Invoices') },
    { letter: 'M', label: 'Open payments', run: to('Payments') },
    { letter: 'U', label: 'Open suppliers', run: to('Suppliers') },
    { letter: 'X', label: 'Open expenses', run: to('Expenses') },
    { letter: 'R', label: 'Open reports', run: to('Reports') },
    { letter: 'S', label: 'Open settings', run: to('Settings') },
    { letter: 'G', label: 'Open first-time guide', run: props.onGuide },
  ];
}

export function quickActions(props: WorkspaceChromeProps, showShortcuts: () => void): Shortcut[] {
  const locked = !props.canWrite;
  return [
    { letter: 'K', label: 'Show shortcuts', run: showShortcuts },
    { letter: 'N', label: 'New customer', run: props.onNewCustomer, disabled: locked },
    { letter: 'I', label: 'New invoice', run: props.onInvoice, disabled: locked },
    { letter: 'E', label: 'Record expense', run: props.onExpense, disabled: locked },
  ];
}

export type ShortcutKeyEvent = Pick<KeyboardEvent, 'code' | 'altKey' | 'shiftKey' | 'ctrlKey' | 'metaKey' | 'repeat' | 'defaultPrevented' | 'target'>;

// Inputs that take typing; a checkbox or a button under the focus does not keep a shortcut away.
const NOT_TYPED = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

function insideTextField(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const field = target.closest('input, textarea, select, [contenteditable]:not([contenteditable="false"])');
  if (!field) return false;
  return !(field instanceof HTMLInputElement) || !NOT_TYPED.has(field.type);
}

function modalOpen(doc: Document): boolean {
  return doc.querySelector('dialog[open], [role="dialog"][aria-modal="true"]') !== null;
}

// The shortcut a key press runs, or none when any test says to leave the press alone.
export function shortcutFor(event: ShortcutKeyEvent, shortcuts: readonly Shortcut[], doc: Document = document): Shortcut | undefined {
  if (event.defaultPrevented || event.repeat || !event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey) return undefined;
  if (insideTextField(event.target)) return undefined;
  if (modalOpen(doc)) return undefined;
  const entry = shortcuts.find((shortcut) => event.code === `Key${shortcut.letter}`);
  return entry && !entry.disabled ? entry : undefined;
}
