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
  const lists = '"customers": [], "invoices": [], "payments": [], "expenses": []';
  const filled = backupText(
    { customers: [{ id: 'c1', name: 'Ama', email: '', address: '', image: '' }], invoices: [], payments: [], expenses: [] } as Snapshot,
    [{ id: 'b', kind: 'item', name: 'Tea' }] as WorkspaceRecord[],
    moment,
  );

  it.each([
    ['an empty workspace’s backup', backupText(null, null, moment)],
    ['a filled workspace’s backup', filled],
    ['only an empty records list', '{"workspace_records": []}'],
    ['only a snapshot', `{"snapshot": {${lists}}}`],
    ['a snapshot with members of its own beside the lists', `{"snapshot": {${lists}, "notes": "x"}, "workspace_records": [{}]}`],
  ])('%s passes', (_case, text) => {
    expect(() => checkBackupText(text)).not.toThrow();
  });

  it.each([
    ['null', 'null'],
    ['a list', '[]'],
    ['a list holding a backup', '[{"snapshot": {}}]'],
    ['a number', '42'],
    ['a text', '"snapshot"'],
    ['an empty object', '{}'],
    ['neither key', '{"app": "Corvane Quillon"}'],
    ['a snapshot that is a number', '{"snapshot": 1}'],
    ['a snapshot that is a text', '{"snapshot": "customers"}'],
    ['a snapshot that is a list', '{"snapshot": []}'],
    ['a snapshot that is null', '{"snapshot": null}'],
    ['a null snapshot beside good records', '{"snapshot": null, "workspace_records": []}'],
    ['an empty snapshot', '{"snapshot": {}}'],
    ['a snapshot without expenses', '{"snapshot": {"customers": [], "invoices": [], "payments": []}}'],
    ['a snapshot whose invoices are an object', '{"snapshot": {"customers": [], "invoices": {}, "payments": [], "expenses": []}}'],
    ['a snapshot whose customers hold a text', `{"snapshot": {${lists.replace('"customers": []', '"customers": ["Ama"]')}}}`],
    ['a snapshot whose payments hold null', `{"snapshot": {${lists.replace('"payments": []', '"payments": [null]')}}}`],
    ['a snapshot whose expenses hold a list', `{"snapshot": {${lists.replace('"expenses": []', '"expenses": [[]]')}}}`],
    ['records that are an object', `{"snapshot": {${lists}}, "workspace_records": {}}`],
    ['records that are a text', '{"workspace_records": ""}'],
    ['records holding a number', '{"workspace_records": [1]}'],
    ['records that are false, with a false snapshot', '{"snapshot": false, "workspace_records": 0}'],
  ])('%s fails with the format text', (_case, text) => {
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
