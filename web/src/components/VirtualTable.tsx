// A table for long lists: it draws only the rows in view plus a margin, and stands in for the rest
// with two spacer rows of the right height, so every row stays reachable by scrolling. Header
// cells stay real header cells, and assistive technology hears the full row count and each row's
// place in it.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

type Props<T> = {
  rows: readonly T[];
  rowKey: (row: T) => string;
  // The header row's cells (th elements).
  head: ReactNode;
  // One row's cells (td elements).
  renderRow: (row: T, index: number) => ReactNode;
  columns: number;
  label?: string;
  className?: string;
  // A first guess at a row's height; the table measures the rows it draws and uses their mean.
  rowHeight?: number;
  // Rows drawn beyond each edge of the view.
  margin?: number;
};

type Range = { start: number; end: number };

function sameRange(a: Range, b: Range) {
  return a.start === b.start && a.end === b.end;
}

export function VirtualTable<T>({ rows, rowKey, head, renderRow, columns, label, className, rowHeight = 52, margin = 12 }: Props<T>) {
  const body = useRef<HTMLTableSectionElement>(null);
  const height = useRef(rowHeight);
  // The spacers are drawn from the measured height, so a new measure draws them again.
  const [spacerRowHeight, setSpacerRowHeight] = useState(rowHeight);
  const [range, setRange] = useState<Range>(() => ({ start: 0, end: Math.min(rows.length, 2 * margin) }));

  // Works out which rows the view shows from where the body stands in the window.
  const place = useCallback(() => {
    const node = body.current;
    if (!node) return;
    const top = node.getBoundingClientRect().top;
    const view = window.innerHeight || document.documentElement.clientHeight;
    const first = Math.floor(Math.max(0, -top) / height.current);
    const last = Math.ceil(Math.max(0, view - top) / height.current);
    const next = {
      start: Math.min(rows.length, Math.max(0, first - margin)),
      end: Math.min(rows.length, last + margin),
    };
    setRange((current) => (sameRange(current, next) ? current : next));
  }, [rows.length, margin]);

  // After each drawing: learn the rows' real height, then check the range still covers the view.
  useLayoutEffect(() => {
    const node = body.current;
    if (!node) return;
    const drawn = node.querySelectorAll<HTMLTableRowElement>('tr[aria-rowindex]');
    if (drawn.length > 0) {
      let total = 0;
      drawn.forEach((row) => (total += row.getBoundingClientRect().height));
      const mean = total / drawn.length;
      if (mean > 0 && Math.abs(mean - height.current) > 0.5) {
        height.current = mean;
        setSpacerRowHeight(mean);
      }
    }
    place();
  });

  useEffect(() => {
    // Capturing catches the scrolling of any scrolled ancestor, the page's included.
    document.addEventListener('scroll', place, { capture: true, passive: true });
    window.addEventListener('resize', place);
    return () => {
      document.removeEventListener('scroll', place, { capture: true });
      window.removeEventListener('resize', place);
    };
  }, [place]);

  const start = Math.min(range.start, rows.length);
  const end = Math.min(range.end, rows.length);
  const above = start * spacerRowHeight;
  const below = (rows.length - end) * spacerRowHeight;

  return (
    <table className={className} aria-label={label} aria-rowcount={rows.length + 1}>
      <thead>
        <tr aria-rowindex={1}>{head}</tr>
      </thead>
      <tbody ref={body}>
        {above > 0 && <Spacer height={above} columns={columns} />}
        {rows.slice(start, end).map((row, offset) => (
          <tr key={rowKey(row)} aria-rowindex={start + offset + 2}>
            {renderRow(row, start + offset)}
          </tr>
        ))}
        {below > 0 && <Spacer height={below} columns={columns} />}
      </tbody>
    </table>
  );
}

function Spacer({ height, columns }: { height: number; columns: number }) {
  return (
    <tr aria-hidden="true" className="virtual-spacer">
      <td colSpan={columns} style={{ height, padding: 0, border: 0 }} />
    </tr>
  );
}
