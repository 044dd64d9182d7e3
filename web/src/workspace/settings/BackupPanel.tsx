// The backup section: download what the workspace last loaded as one JSON file, and check a
// chosen file to see that it is such a backup. Checking reloads the workspace from the back
// end; nothing of the file is written anywhere.

import { Download, Upload } from 'lucide-react';
import { useState } from 'react';
import { downloadText } from '../../lib/csv';
import type { Snapshot, WorkspaceRecord } from '../../lib/types';
import { backupFileName, backupText, checkBackupText, restoreErrorText } from './backup';

type Props = {
  data: Snapshot | null;
  records: readonly WorkspaceRecord[] | null;
  onRestored: () => Promise<void> | void;
};

export const BACKUP_DOWNLOADED = 'Backup downloaded successfully. Keep this file in a secure location or external drive.';
export const BACKUP_READING = 'Reading backup file…';
export const BACKUP_VERIFIED = 'Backup file inspected and verified successfully.';

export function BackupPanel({ data, records, onRestored }: Props) {
  const [backupMessage, setBackupMessage] = useState('');
  const [backupBusy, setBackupBusy] = useState(false);

  function downloadBackup() {
    try {
      const now = new Date();
      downloadText(backupText(data, records, now), 'application/json;charset=utf-8', backupFileName(now));
      setBackupMessage(BACKUP_DOWNLOADED);
    } catch (reason) {
      setBackupMessage(`Backup failed: ${reason instanceof Error ? reason.message : String(reason)}`);
    }
  }

  async function inspectBackupFile(file: File | undefined, input: HTMLInputElement) {
    if (!file) return;
    setBackupBusy(true);
    setBackupMessage(BACKUP_READING);
    try {
      checkBackupText(await file.text());
      await onRestored();
      setBackupMessage(BACKUP_VERIFIED);
    } catch (reason) {
      setBackupMessage(restoreErrorText(reason));
    } finally {
      setBackupBusy(false);
      // The same file may be chosen again for another inspection.
      input.value = '';
    }
  }

  return (
    <div className="backup-manager">
      <p>
        Create a complete structured JSON backup of your invoices, customers, payments, expenses, catalog items, and supplier
        bills. You can preserve this file offline or transfer it to another computer.
      </p>
      <div className="settings-group backup-export">
        <h3>Export workspace backup</h3>
        <p>Exports all current data from your local database.</p>
        <button type="button" className="primary button" onClick={downloadBackup}>
          <Download size={15} />
          Download complete backup (.json)
        </button>
      </div>
      <div className="backup-restore">
        <h3>Check a backup file</h3>
        <p>Check that a previously exported Corvane Quillon .json file is a complete backup. The file is only read; no records are restored from it.</p>
        <label className={backupBusy ? 'secondary button disabled' : 'secondary button'}>
          <Upload size={15} />
          Choose backup file (.json)
          <input
            type="file"
            accept=".json"
            hidden
            disabled={backupBusy}
            onChange={(event) => void inspectBackupFile(event.target.files?.[0], event.target)}
          />
        </label>
      </div>
      {backupMessage && <p className="notice backup-message">{backupMessage}</p>}
    </div>
  );
}
