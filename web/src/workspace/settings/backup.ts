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

// A member counts when it is present and neither null, false, 0 nor empty text; an empty list or
// an empty object passes.
function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && value !== 0 && value !== '';
}

// Throws the JSON reader's own error for text that is not JSON, and an Error with the format text
// for JSON that is not a backup.
export function checkBackupText(text: string): void {
  const parsed: unknown = JSON.parse(text);
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error(BACKUP_FORMAT_ERROR);
  const members = parsed as Record<string, unknown>;
  const has = (key: string) => Object.prototype.hasOwnProperty.call(members, key) && present(members[key]);
  if (!has('snapshot') && !has('workspace_records')) throw new Error(BACKUP_FORMAT_ERROR);
}

// "Restore error: " with the failure's kind and message, as in "Restore error: SyntaxError: …".
export function restoreErrorText(reason: unknown): string {
  if (reason instanceof Error) return `Restore error: ${reason.name}: ${reason.message}`;
  return `Restore error: Error: ${String(reason)}`;
}
