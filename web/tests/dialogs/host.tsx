// A stand-in for the workspace shell around the dialog: it holds the dialog's state and runs
// each submit through a scripted store answer, as the shell's submitMutation does.

import { useState } from 'react';
import { emptySnapshot } from '../../src/lib/ledger';
import type { Snapshot, WorkspaceRecord } from '../../src/lib/types';
import { WorkspaceDialog } from '../../src/workspace/dialogs/WorkspaceDialog';
import type { DialogRequest, Mutation } from '../../src/lib/types';

// jsdom has no modal dialogs: open and close are enough here.
export function installDialogElement() {
  const proto = HTMLDialogElement.prototype as HTMLDialogElement & Record<string, unknown>;
  proto.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  proto.close = function close(this: HTMLDialogElement) {
    if (!this.hasAttribute('open')) return;
    this.removeAttribute('open');
    this.dispatchEvent(new Event('close'));
  };
}

export type StoreAnswer = (mutation: Mutation) => Promise<void>;

type HostProps = {
  initial: DialogRequest | null;
  answer: StoreAnswer;
  snapshot?: Snapshot;
  records?: WorkspaceRecord[];
  pageCanWrite?: boolean;
  onOpen?: (open: (request: DialogRequest) => void) => void;
};

export function DialogHost({ initial, answer, snapshot = emptySnapshot, records = [], pageCanWrite = true, onOpen }: HostProps) {
  const [dialog, setDialog] = useState<DialogRequest | null>(initial);
  const [saving, setSaving] = useState(false);
  const [imageBusy, setImageBusy] = useState(false);
  const [errorText, setErrorText] = useState('');
  onOpen?.((request) => {
    setErrorText('');
    setDialog(request);
  });

  async function submitMutation(mutation: Mutation) {
    setSaving(true);
    setErrorText('');
    try {
      await answer(mutation);
      setDialog(null);
    } catch (reason) {
      setErrorText(String(reason));
    } finally {
      setSaving(false);
    }
  }

  return (
    <WorkspaceDialog
      dialog={dialog}
      setDialog={setDialog}
      saving={saving}
      imageBusy={imageBusy}
      setImageBusy={setImageBusy}
      pageCanWrite={pageCanWrite && !saving}
      errorText={errorText}
      setErrorText={setErrorText}
      submitMutation={submitMutation}
      snapshot={snapshot}
      records={records}
    />
  );
}
