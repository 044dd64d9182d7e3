// Keeps the keyboard inside the open record editor: focus on its first field at opening, Tab and
// Shift+Tab wrapping at its ends, Esc closing it (not while a save runs), and the focus handed
// back to the element that had it once the editor closes.

import { useEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = 'button, input, select, textarea';

function shown(element: HTMLElement): boolean {
  return !element.hidden && !element.closest('[hidden]') && (element as HTMLInputElement).type !== 'file';
}

// `:disabled` rather than the `disabled` property: a control inside a disabled fieldset keeps its
// own property false yet cannot take the focus, and while a save runs that is every field.
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((element) => !element.matches(':disabled') && shown(element));
}

export function focusFirstInput(root: HTMLElement | null): void {
  const first = Array.from(root?.querySelectorAll<HTMLInputElement>('input') ?? []).find((input) => shown(input) && !input.matches(':disabled'));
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
      // Nothing inside can take the focus (a save is running): it stays on the dialog itself
      // rather than going to the page behind.
      if (controls.length === 0) {
        event.preventDefault();
        root.focus();
        return;
      }
      // Tab wraps at the ends. From anywhere else (the dialog itself, a control that has just been
      // disabled, the page behind after a click on the backdrop) it enters at the near end.
      const at = controls.indexOf(document.activeElement as HTMLElement);
      const wrap = event.shiftKey ? at <= 0 : at === -1 || at === controls.length - 1;
      if (wrap) {
        event.preventDefault();
        (event.shiftKey ? controls[controls.length - 1] : controls[0]).focus();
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
