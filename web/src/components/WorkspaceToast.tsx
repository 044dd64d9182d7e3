// The dismissable notice of the workspace: a success ("Workspace update") or a warning
// ("Please check"). It has no timer; its owner decides how long it stays.

import { Check, Clock3, X } from 'lucide-react';

export function WorkspaceToast({ message, warning, dismiss }: { message: string; warning: boolean; dismiss: () => void }) {
  return (
    <div className={warning ? 'workspace-toast warning' : 'workspace-toast'}>
      <span className="toast-symbol">{warning ? <Clock3 size={17} /> : <Check size={17} />}</span>
      <div role={warning ? 'alert' : 'status'}>
        <strong>{warning ? 'Please check' : 'Workspace update'}</strong>
        <p>{message}</p>
      </div>
      <button type="button" aria-label="Dismiss notification" onClick={dismiss}>
        <X size={15} />
      </button>
    </div>
  );
}
