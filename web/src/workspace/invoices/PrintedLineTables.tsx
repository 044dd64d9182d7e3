// The lines table of an invoice document: one table on screen, one table a sheet while it is
// printed, each under its own head row (see printedSheets).

import { useRef, type ReactNode } from 'react';
import type { Line } from '../../lib/types';
import { sheetRanges, usePrintedSheetStarts, type PrintedLayout } from './printedSheets';

type Props = {
  lines: Line[];
  layout: PrintedLayout;
  className?: string;
  // The head row, drawn at the top of every table.
  head: ReactNode;
  // One body row, given the line and its index in the whole invoice.
  row: (line: Line, index: number) => ReactNode;
};

export function PrintedLineTables({ lines, layout, className, head, row }: Props) {
  const table = useRef<HTMLTableElement>(null);
  const starts = usePrintedSheetStarts(table, layout);
  return sheetRanges(lines.length, starts).map(([first, end]) => (
    <table
      key={first}
      ref={first === 0 ? table : undefined}
      className={[className, starts.includes(first) && 'invoice-new-sheet'].filter(Boolean).join(' ') || undefined}
    >
      <thead>{head}</thead>
      <tbody>{lines.slice(first, end).map((line, index) => row(line, first + index))}</tbody>
    </table>
  ));
}
