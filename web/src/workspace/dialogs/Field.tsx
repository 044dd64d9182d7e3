// One labelled field of a dialog form: the label text with its required mark, the control, and
// the hint under it, which assistive technology reads as the control's description.

import { useId, type ReactNode } from 'react';

type Props = {
  label: string;
  required?: boolean;
  hint?: string;
  full?: boolean;
  className?: string;
  children: (hintId: string | undefined) => ReactNode;
};

export function Field({ label, required = false, hint, full = false, className, children }: Props) {
  const hintId = useId();
  const classes = [full ? 'full' : '', className ?? ''].filter(Boolean).join(' ');
  return (
    <div className={classes || undefined}>
      <label>
        <span className="field-label-text">
          {label}
          {required && (
            <span className="field-required" aria-hidden="true">
              *
            </span>
          )}
        </span>
        {children(hint ? hintId : undefined)}
      </label>
      {hint && (
        <small className="field-hint-text" id={hintId}>
          {hint}
        </small>
      )}
    </div>
  );
}
