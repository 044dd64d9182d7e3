// Minimise, maximise-or-restore and close for the frameless window, in the workspace's look or the
// sign-in screen's. Sends nothing itself: the owner sends the window action (sendWindowAction)
// and shows its own failure text.

import { Minus, Square, X } from 'lucide-react';
import type { WindowAction } from '../lib/types';

const LOOKS = {
  workspace: { group: 'workspace-window-buttons', close: undefined, icons: [14, 11, 14], titles: true },
  signin: { group: 'rl-window-controls', close: 'rl-close', icons: [12, 10, 12], titles: false },
} as const;

type Props = {
  onAction: (action: Exclude<WindowAction, 'drag'>) => void;
  look?: keyof typeof LOOKS;
};

export function WindowButtons({ onAction, look = 'workspace' }: Props) {
  const { group, close, icons, titles } = LOOKS[look];
  return (
    <div className={group} role="group" aria-label="Window controls">
      <button type="button" title={titles ? 'Minimize' : undefined} aria-label="Minimize window" onClick={() => onAction('minimize')}>
        <Minus size={icons[0]} />
      </button>
      <button
        type="button"
        title={titles ? 'Maximize or restore' : undefined}
        aria-label="Maximize or restore window"
        onClick={() => onAction('maximize')}
      >
        <Square size={icons[1]} />
      </button>
      <button
        type="button"
        className={close}
        title={titles ? 'Close (Alt+F4)' : undefined}
        aria-label="Close window"
        aria-keyshortcuts={titles ? 'Alt+F4' : undefined}
        onClick={() => onAction('close')}
      >
        <X size={icons[2]} />
      </button>
    </div>
  );
}
