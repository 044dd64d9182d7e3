// The item lines of a quotation or a recurring template, with the estimated total worked out
// again at every change. A record keeps at least one line and at most a hundred.

import { Plus, X } from 'lucide-react';
import { emptyLine } from '../../lib/ledger';
import type { Line } from '../../lib/types';
import { estimatedTotal } from './recordRules';

export const MAX_LINES = 100;

type LineKey = keyof Line;

const columns: { key: LineKey; label: string; type: 'text' | 'number'; min?: number; step?: number }[] = [
  { key: 'description', label: 'Description', type: 'text' },
  { key: 'quantity', label: 'Quantity', type: 'number', min: 0.001, step: 0.001 },
  { key: 'price', label: 'Price (LKR)', type: 'number', min: 0, step: 0.01 },
  { key: 'tax_rate', label: 'Tax %', type: 'number', min: 0, step: 0.01 },
];

export function LineEditor({ lines, onChange }: { lines: readonly Line[]; onChange: (lines: Line[]) => void }) {
  function setLine(index: number, key: LineKey, value: string) {
    onChange(lines.map((line, at) => (at === index ? { ...line, [key]: value } : line)));
  }

  return (
    <>
      <div className="line-editor">
        {lines.map((line, index) => (
          // Lines have no id of their own; their place is their identity while the form is open.
          <div className="quote-line" key={index}>
            {columns.map((column) => (
              <label key={column.key}>
                {column.label}
                <input
                  type={column.type}
                  required
                  min={column.min}
                  step={column.step}
                  maxLength={column.type === 'text' ? 240 : undefined}
                  value={line[column.key] ?? ''}
                  onChange={(event) => setLine(index, column.key, event.target.value)}
                />
              </label>
            ))}
            <button
              type="button"
              className="icon-button"
              aria-label="Remove item"
              disabled={lines.length <= 1}
              onClick={() => onChange(lines.filter((_, at) => at !== index))}
            >
              <X size={15} />
            </button>
          </div>
        ))}
      </div>
      <button type="button" className="secondary button" disabled={lines.length >= MAX_LINES} onClick={() => onChange([...lines, emptyLine()])}>
        <Plus size={14} />
        Add line
      </button>
      <p className="quote-total">
        Estimated total <strong>{estimatedTotal(lines)}</strong>
      </p>
    </>
  );
}
