// Minimise, maximise-or-restore and close for the frameless window. Sends nothing itself:
// the owner sends the window action and shows its own failure text.

import { Minus, Square, X } from 'lucide-react';
import type { WindowAction } from '../types';

export function WindowButtons({ onAction }: { onAction: (action: Exclude<WindowAction, 'drag'>) => void }) {
  return (
    <div className="workspace-window-buttons" role="group" aria-label="Window controls">
      <button type="button" title="Minimize" aria-label="Minimize window" onClick={() => onAction('minimize')}>
        <Minus size={14} />
      </button>
      <button type="button" title="Maximize or restore" aria-label="Maximize or restore window" onClick={() => onAction('maximize')}>
        <Square size={11} />
      </button>
      <button
        type="button"
        title="Close (Alt+F4)"
        aria-label="Close window"
        aria-keyshortcuts="Alt+F4"
        onClick={() => onAction('close')}
      >
        <X size={14} />
      </button>
    </div>
  );
}
