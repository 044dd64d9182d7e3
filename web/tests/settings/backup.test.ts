import { describe, expect, it } from 'vitest';
import { BACKUP_FORMAT_ERROR, backupFileName, backupText, checkBackupText, restoreErrorText } from '../../src/workspace/settings/backup';
import type { Snapshot, WorkspaceRecord } from '../../src/lib/types';

const moment = new Date(Date.UTC(2025, 2, 5, 9, 41, 7, 123));

describe('backup file', () => {
  it('of an empty workspace holds four empty ledger lists and no records', () => {
    expect(backupText(null, null, moment)).toBe(
      [
        '{',
        '  "app": "Corvane Quillon",',
        '  "version": "1.0.0",',
        '  "exported_at": "2025-03-05T09:41:07.123Z",',
        '  "snapshot": {',
        '    "customers": [],',
        '    "invoices": [],',
        '    "payments": [],',
        '    "expenses": []',
        '  },',
        '  "workspace_records": []',
        '}',
      ].join('\n'),
    );
  });

  it('of a filled workspace keeps the snapshot and the records as loaded, in their order', () => {
    const snapshot = {
      customers: [{ id: 'c1', name: 'Ama', email: '', address: '', image: '' }],
      invoices: [],
      payments: [],
      expenses: [{ id: 'e1', request_id: 'r', description: 'Rent', category: 'Rent', amount: 1500, paid_on: '2025-03-01', method: 'Cash', reversed: false, reason: '' }],
    } as Snapshot;
    const records = [
      { id: 'b', kind: 'item', name: 'Tea' },
      { id: 'a', kind: 'supplier', name: 'Mills' },
    ] as WorkspaceRecord[];
    const text = backupText(snapshot, records, moment);
    expect(Object.keys(JSON.parse(text))).toEqual(['app', 'version', 'exported_at', 'snapshot', 'workspace_records']);
    expect(JSON.parse(text).snapshot).toEqual(snapshot);
    expect(JSON.parse(text).workspace_records.map((r: WorkspaceRecord) => r.id)).toEqual(['b', 'a']);
    expect(text).toContain('\n    "customers": [\n      {\n        "id": "c1",');
  });

  it('is named with the local date', () => {
    expect(backupFileName(new Date(2025, 11, 31, 23, 59))).toBe('corvane-quillon-backup-2025-12-31.json');
  });
});

describe('backup inspection', () => {
  it.each([
    ['{"workspace_records": []}'],
    ['{"snapshot": {}}'],
    ['{"snapshot": null, "workspace_records": [1]}'],
    [backupText(null, null, moment)],
  ])('%s passes', (text) => {
    expect(() => checkBackupText(text)).not.toThrow();
  });

  it.each([
    ['null'],
    ['[]'],
    ['[{"snapshot": {}}]'],
    ['42'],
    ['"snapshot"'],
    ['{}'],
    ['{"app": "Corvane Quillon"}'],
    ['{"snapshot": null}'],
    ['{"snapshot": false, "workspace_records": 0}'],
    ['{"workspace_records": ""}'],
  ])('%s fails with the format text', (text) => {
    let failure: unknown;
    try {
      checkBackupText(text);
    } catch (reason) {
      failure = reason;
    }
    expect(restoreErrorText(failure)).toBe(`Restore error: Error: ${BACKUP_FORMAT_ERROR}`);
  });

  it('text that is not JSON gives the JSON reader’s kind and message', () => {
    let failure: unknown;
    try {
      checkBackupText('snapshot: yes');
    } catch (reason) {
      failure = reason;
    }
    expect(restoreErrorText(failure)).toMatch(/^Restore error: SyntaxError: .+/);
  });
});
