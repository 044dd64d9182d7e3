// The workspace backup file: what the page last loaded, written as indented JSON with its keys in
// a fixed order, and the check that a chosen file is such a backup. Nothing here writes to the
// database: a backup is only ever downloaded or inspected.

import { todayIso } from '../../lib/format';
import { emptySnapshot } from '../../lib/ledger';
import type { Snapshot, WorkspaceRecord } from '../../lib/types';

export const BACKUP_FORMAT_ERROR = 'Invalid backup file format. Expected Corvane Quillon backup.';

export function backupText(data: Snapshot | null | undefined, records: readonly WorkspaceRecord[] | null | undefined, now: Date = new Date()): string {
  const backup = {
    app: 'Corvane Quillon',
    version: '1.0.0',
    exported_at: now.toISOString(),
    snapshot: data ?? emptySnapshot,
    workspace_records: records ?? [],
  };
  return JSON.stringify(backup, null, 2);
}

export function backupFileName(now: Date = new Date()): string {
  return `corvane-quillon-backup-${todayIso(now)}.json`;
}

const LEDGER_LISTS = ['customers', 'invoices', 'payments', 'expenses'] as const;

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function isListOfObjects(value: unknown): boolean {
  return Array.isArray(value) && value.every(isObject);
}

// A backup holds a snapshot whose four ledger lists are lists of records, or the workspace
// records as a list of records, or both; a member that is there must have its shape, so a file
// that only names the keys is not taken for a backup.
function isBackup(parsed: unknown): boolean {
  if (!isObject(parsed)) return false;
  const has = (key: string) => Object.prototype.hasOwnProperty.call(parsed, key);
  if (!has('snapshot') && !has('workspace_records')) return false;
  if (has('snapshot')) {
    const snapshot = parsed.snapshot;
    if (!isObject(snapshot) || !LEDGER_LISTS.every((list) => isListOfObjects(snapshot[list]))) return false;
  }
  return !has('workspace_records') || isListOfObjects(parsed.workspace_records);
}

// Throws the JSON reader's own error for text that is not JSON, and an Error with the format text
// for JSON that is not a backup.
export function checkBackupText(text: string): void {
  const parsed: unknown = JSON.parse(text);
  if (!isBackup(parsed)) throw new Error(BACKUP_FORMAT_ERROR);
}

// "Restore error: " with the failure's kind and message, as in "Restore error: SyntaxError: …".
export function restoreErrorText(reason: unknown): string {
  if (reason instanceof Error) return `Restore error: ${reason.name}: ${reason.message}`;
  return `Restore error: Error: ${String(reason)}`;
}
