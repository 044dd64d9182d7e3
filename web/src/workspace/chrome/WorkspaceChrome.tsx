// The frameless window's own chrome at the end of the workspace header: the drag strip, the
// shortcuts button and its dialog, the window buttons, and the Alt+Shift shortcuts, which listen
// on the whole window while the workspace is shown.

import { Keyboard, X } from 'lucide-react';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { WindowButtons } from '../../components/WindowButtons';
import type { WindowAction } from '../../lib/types';
import { sendWindowAction } from '../../lib/window';
import type { WorkspaceChromeProps } from '../shell/pageProps';
import { navigationShortcuts, quickActions, shortcutFor, type Shortcut } from './shortcuts';

function Keys({ keys }: { keys: readonly string[] }) {
  return (
    <dd className="shortcut-keys">
      {keys.map((key) => (
        <kbd key={key}>{key}</kbd>
      ))}
    </dd>
  );
}

function ShortcutRows({ shortcuts }: { shortcuts: readonly Shortcut[] }) {
  return shortcuts.map((shortcut) => (
    <div key={shortcut.letter} className="shortcut-row">
      <dt>{shortcut.label}</dt>
      <Keys keys={['Alt', 'Shift', shortcut.letter]} />
    </div>
  ));
}

export function WorkspaceChrome(props: WorkspaceChromeProps) {
  const { desktop, onError } = props;
  const [showing, setShowing] = useState(false);
  const dialog = useRef<HTMLDialogElement>(null);

  const navigation = navigationShortcuts(props);
  const actions = quickActions(props, () => setShowing(true));

  // The listener stays put; it reads the shortcuts of the latest drawing at each press.
  const latest = useRef<Shortcut[]>([]);
  latest.current = [...navigation, ...actions];
  useEffect(() => {
    function keyDown(event: KeyboardEvent) {
      const shortcut = shortcutFor(event, latest.current);
      if (!shortcut) return;
      event.preventDefault();
      shortcut.run();
    }
    window.addEventListener('keydown', keyDown);
    return () => window.removeEventListener('keydown', keyDown);
  }, []);

  useEffect(() => {
    const node = dialog.current;
    if (!node) return;
    if (showing && !node.open) node.showModal();
    if (!showing && node.open) node.close();
  }, [showing]);

  function windowAction(action: WindowAction) {
    sendWindowAction(action, onError);
  }

  // The first press of a series starts the move; a double click maximises or restores instead.
  function stripPress(event: MouseEvent<HTMLDivElement>) {
    if (event.button === 0 && event.detail === 1) windowAction('drag');
  }

  function stripDoubleClick(event: MouseEvent<HTMLDivElement>) {
    if (event.button === 0) windowAction('maximize');
  }

  return (
    <>
      {desktop && <div className="workspace-drag" onMouseDown={stripPress} onDoubleClick={stripDoubleClick} />}
      <button
        type="button"
        className="workspace-shortcuts"
        aria-label="Shortcuts"
        title="Shortcuts (Alt+Shift+K)"
        aria-keyshortcuts="Alt+Shift+K"
        onClick={() => setShowing(true)}
      >
        <Keyboard size={15} /> <span>Shortcuts</span>
      </button>
      {desktop && <WindowButtons onAction={windowAction} />}
      <dialog
        ref={dialog}
        className="workspace-shortcuts-dialog"
        aria-labelledby="workspace-shortcuts-title"
        onClose={() => setShowing(false)}
      >
        <div className="modal-heading">
          <h2 id="workspace-shortcuts-title">Keyboard shortcuts</h2>
          <button type="button" className="icon-button" aria-label="Close shortcuts" onClick={() => setShowing(false)}>
            <X size={18} />
          </button>
        </div>
        <h3>Navigation</h3>
        <dl>
          <ShortcutRows shortcuts={navigation} />
        </dl>
        <h3>Quick actions</h3>
        <dl>
          <ShortcutRows shortcuts={actions} />
          <div className="shortcut-row">
            <dt>Close dialog</dt>
            <Keys keys={['Esc']} />
          </div>
          {desktop && (
            <div className="shortcut-row">
              <dt>Close window</dt>
              <Keys keys={['Alt', 'F4']} />
            </div>
          )}
        </dl>
      </dialog>
    </>
  );
}
