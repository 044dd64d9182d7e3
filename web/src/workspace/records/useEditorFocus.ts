// Keeps the keyboard inside the open record editor: focus on its first field at opening, Tab and
// Shift+Tab wrapping at its ends, Esc closing it (not while a save runs), and the focus handed
// back to the element that had it once the editor closes.

import { useEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = 'button, input, select, textarea';

function shown(element: HTMLElement): boolean {
  return !element.hidden && !element.closest('[hidden]') && (element as HTMLInputElement).type !== 'file';
}

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !(element as HTMLButtonElement).disabled && shown(element),
  );
}

export function focusFirstInput(root: HTMLElement | null): void {
  const first = Array.from(root?.querySelectorAll<HTMLInputElement>('input') ?? []).find((input) => shown(input) && !input.disabled);
  first?.focus();
}

export function useEditorFocus(dialog: RefObject<HTMLElement | null>, busy: boolean, close: () => void): void {
  const state = useRef({ busy, close });
  state.current = { busy, close };

  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    focusFirstInput(dialog.current);

    function onKey(event: KeyboardEvent) {
      const root = dialog.current;
      if (!root) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        if (!state.current.busy) state.current.close();
        return;
      }
      if (event.key !== 'Tab') return;
      const controls = focusableIn(root);
      if (controls.length === 0) return;
      const first = controls[0];
      const last = controls[controls.length - 1];
      if (!event.shiftKey && document.activeElement === last) {
        event.preventDefault();
        first.focus();
      } else if (event.shiftKey && document.activeElement === first) {
        event.preventDefault();
        last.focus();
      }
    }

    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      if (opener?.isConnected) opener.focus();
    };
  }, [dialog]);

  // The controls are disabled while saving; after a failed save the form is back, focus its first field.
  const wasBusy = useRef(busy);
  useEffect(() => {
    if (wasBusy.current && !busy) focusFirstInput(dialog.current);
    wasBusy.current = busy;
  }, [busy, dialog]);
}
