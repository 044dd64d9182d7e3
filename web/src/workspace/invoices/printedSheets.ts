// Where a printed invoice's lines table goes on to a new sheet, for the A4 paper and the receipt
// alike. Some engines (WebKit among them) print a table's head row once, at the top of the table
// only, and cut a row across two sheets, so the printed document lays its lines out as one table
// a sheet, each with its own head and whole rows. It never changes the screen.

import { useEffect, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

const PX_PER_MM = 96 / 25.4;
// The printed page's content box: A4 less the 14 mm margins of the print rules, for both layouts.
export const SHEET_HEIGHT = 269 * PX_PER_MM;
// The width each layout prints at: the A4 paper fills the sheet, the receipt is a 78 mm column.
export const PRINTED_WIDTH = { a4: '182mm', thermal: '78mm' } as const;
export type PrintedLayout = keyof typeof PRINTED_WIDTH;
// Room left free at the foot of every sheet: a row measured as just fitting must not be carried
// to the next sheet by rounding in the print layout, where it would print under no head.
export const SHEET_FOOT_ROOM = 12;

// The lines table as measured in the print layout, in CSS px: its top from the top of the first
// sheet, the height of its head row, and the height of each body row.
export type LinesLayout = { top: number; head: number; rows: number[] };

/**
 * The indices of the rows that begin a new sheet, in order. The index 0 means that not even the
 * first row fits under the head on the first sheet, so the whole table starts on the next one.
 * A row taller than a sheet still gets a sheet of its own; the print layout splits it there.
 */
export function sheetStarts({ top, head, rows }: LinesLayout, sheetHeight = SHEET_HEIGHT): number[] {
  const limit = sheetHeight - SHEET_FOOT_ROOM;
  const starts: number[] = [];
  let bottom = top + head;
  rows.forEach((height, index) => {
    // A sheet that holds nothing but the head takes the row whatever its height.
    if (bottom + height > limit && bottom > head) {
      starts.push(index);
      bottom = head;
    }
    bottom += height;
  });
  return starts;
}

// The rows of each table to draw, as [first, end) ranges: one table on screen, where there are no
// sheet starts, even for an invoice without lines.
export function sheetRanges(rowCount: number, starts: number[]): Array<[number, number]> {
  const bounds = [...new Set([0, ...starts, rowCount])];
  if (bounds.length === 1) return [[0, rowCount]];
  return bounds.slice(1).map((end, at) => [bounds[at], end]);
}

// Measures the single lines table in the print layout, the document laid out at its printed width.
function measure(table: HTMLTableElement, layout: PrintedLayout): LinesLayout | undefined {
  const paper = table.closest<HTMLElement>('#print-invoice');
  const body = table.tBodies[0];
  if (!paper || !table.tHead || !body) return undefined;
  const width = paper.style.width;
  paper.style.width = PRINTED_WIDTH[layout];
  try {
    const origin = document.documentElement.getBoundingClientRect().top;
    return {
      top: table.getBoundingClientRect().top - origin,
      head: table.tHead.getBoundingClientRect().height,
      // Each row's own height: an engine that has already cut the layout into pages leaves gaps
      // between the rows at its page ends, which are not the rows' own.
      rows: [...body.rows].map((row) => row.getBoundingClientRect().height),
    };
  } finally {
    paper.style.width = width;
  }
}

/**
 * The sheet starts of the lines table while the page is printed, and none otherwise. The engine
 * applies the print rules and tells the page (the print media query changes) before it lays the
 * document out on its pages, so the table is measured and split then, and joined again afterwards.
 */
export function usePrintedSheetStarts(table: RefObject<HTMLTableElement | null>, layout: PrintedLayout): number[] {
  const [starts, setStarts] = useState<number[]>([]);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return undefined;
    const print = window.matchMedia('print');
    const join = () => flushSync(() => setStarts([]));
    const onChange = () => {
      join();
      if (!print.matches || !table.current) return;
      const measured = measure(table.current, layout);
      if (measured) flushSync(() => setStarts(sheetStarts(measured)));
    };
    print.addEventListener('change', onChange);
    window.addEventListener('afterprint', join);
    return () => {
      print.removeEventListener('change', onChange);
      window.removeEventListener('afterprint', join);
    };
  }, [table, layout]);
  return starts;
}
