// The one overlay form for every kind of workspace record. It edits the copy the page holds and
// hands it back on submit; every control writes the text it holds into one key, as typed.

import { X } from 'lucide-react';
import { useRef, type FormEvent, type ReactNode } from 'react';
import { ImagePicker } from '../../components/ImagePicker';
import type { Customer, Line, WorkspaceRecord } from '../../lib/types';
import type { RecordKind } from '../../lib/records';
import { LineEditor } from './LineEditor';
import { hasImage, hasLines, isSelect, nameLabels, recordFields, type Field, type InputField, type Option, type SelectField } from './recordFields';
import { editorTitle, saveLabel, textOf } from './recordRules';
import { useEditorFocus } from './useEditorFocus';

type Props = {
  kind: RecordKind;
  record: WorkspaceRecord;
  // Given an update of the record, not the record: it applies to the record as it is by then.
  onChange: (update: (record: WorkspaceRecord) => WorkspaceRecord) => void;
  customers: readonly Customer[];
  suppliers: readonly WorkspaceRecord[];
  canWrite: boolean;
  error: string;
  busy: boolean;
  imageBusy: boolean;
  onImageBusy: (busy: boolean) => void;
  onClose: () => void;
  onSubmit: () => void;
};

type FieldOptions = Omit<InputField, 'key' | 'label'>;

export function RecordEditor(props: Props) {
  const { kind, record, onChange, canWrite, error, busy, imageBusy, onClose, onSubmit } = props;
  const dialog = useRef<HTMLElement>(null);
  useEditorFocus(dialog, busy, onClose);

  // An image finishes preparing after the keystrokes typed meanwhile: each change applies to the
  // current record, never to the one its control was drawn with.
  function set(key: string, value: unknown) {
    onChange((current) => ({ ...current, [key]: value }));
  }

  function recordField(key: string, label: string, options: FieldOptions): ReactNode {
    const value = textOf(record, key);
    return (
      <label key={key} className={options.wide ? 'full' : undefined}>
        <span className="field-label-text">
          {label}{' '}
          {options.required && (
            <span className="field-required" title="Required">
              *
            </span>
          )}
        </span>
        {options.control === 'textarea' ? (
          <textarea rows={3} maxLength={2000} placeholder={options.placeholder} value={value} onChange={(event) => set(key, event.target.value)} />
        ) : (
          <input
            type={options.control}
            required={options.required}
            maxLength={options.control === 'number' ? undefined : 240}
            min={options.control === 'number' ? 0 : undefined}
            step={options.control === 'number' ? 0.01 : undefined}
            placeholder={options.placeholder}
            value={value}
            onChange={(event) => set(key, event.target.value)}
          />
        )}
        {options.hint && <span className="field-hint-text">{options.hint}</span>}
      </label>
    );
  }

  function selectOptions(field: SelectField): Option[] {
    const empty = field.empty === undefined ? [] : [{ value: '', text: field.empty }];
    if (field.options === 'customers') return [...empty, ...props.customers.map((customer) => ({ value: customer.id, text: customer.name }))];
    if (field.options === 'suppliers') return [...empty, ...props.suppliers.map((supplier) => ({ value: supplier.id, text: supplier.name }))];
    return [...empty, ...field.options];
  }

  function selectField(field: SelectField): ReactNode {
    return (
      <label key={field.key}>
        <span className="field-label-text">
          {field.label} {field.mark && <span className="field-required">*</span>}
        </span>
        <select required={field.mark} value={textOf(record, field.key)} onChange={(event) => set(field.key, event.target.value)}>
          {selectOptions(field).map((option) => (
            <option key={option.value} value={option.value}>
              {option.text}
            </option>
          ))}
        </select>
        <span className="field-hint-text">{field.hint}</span>
      </label>
    );
  }

  function field(entry: Field): ReactNode {
    if (isSelect(entry)) return selectField(entry);
    if (entry.productOnly && textOf(record, 'item_type') !== 'Product') return null;
    const { key, label, ...options } = entry;
    return recordField(key, label, options);
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    onSubmit();
  }

  const lines = Array.isArray(record.lines) ? (record.lines as Line[]) : [];

  return (
    <div className="workspace-overlay">
      <section
        ref={dialog}
        className={hasLines(kind) ? 'workspace-dialog wide' : 'workspace-dialog'}
        role="dialog"
        aria-modal="true"
        aria-labelledby="workspace-dialog-title"
        // Holds the focus itself while a save has disabled every control in it.
        tabIndex={-1}
      >
        <div className="modal-heading">
          <div>
            <span className="eyebrow">CORVANE · WORKSPACE TOOLS</span>
            <h2 id="workspace-dialog-title">{editorTitle(record, kind)}</h2>
          </div>
          <button type="button" className="icon-button" aria-label="Close editor" disabled={busy} onClick={onClose}>
            <X size={20} />
          </button>
        </div>
        <form onSubmit={submit}>
          <fieldset disabled={busy || !canWrite}>
            <div className="form-grid">
              {hasImage(kind) && (
                <ImagePicker value={textOf(record, 'image')} name={record.name} onChange={(image) => set('image', image)} onBusyChange={props.onImageBusy} />
              )}
              {recordField('name', nameLabels[kind], { control: 'text', required: true, wide: true })}
              {recordFields[kind].map(field)}
            </div>
            {hasLines(kind) && (
              <>
                <LineEditor lines={lines} onChange={(next) => set('lines', next)} />
                {recordField('notes', 'Notes & terms', { control: 'textarea' })}
              </>
            )}
          </fieldset>
          {error && (
            <p className="error" role="alert">
              {error}
            </p>
          )}
          <div className="modal-actions">
            <button type="button" className="secondary button" disabled={busy} onClick={onClose}>
              Cancel
            </button>
            <button type="submit" className="primary button" disabled={busy || imageBusy || !canWrite}>
              {saveLabel(kind, busy)}
            </button>
          </div>
        </form>
      </section>
    </div>
  );
}
