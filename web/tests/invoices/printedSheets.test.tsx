import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { InvoiceDocument, type InvoiceDocumentProps } from '../../src/workspace/invoices/InvoiceDocument';
import {
  SHEET_FOOT_ROOM,
  SHEET_HEIGHT,
  sheetRanges,
  sheetStarts,
} from '../../src/workspace/invoices/printedSheets';
import { invoiceRow, line } from './fixtures';

const rows = (count: number, height: number) => Array.from({ length: count }, () => height);

describe('where the printed lines go on to a new sheet', () => {
  it.each([
    ['a short table stays on the first sheet', { top: 300, head: 40, rows: rows(3, 100) }, []],
    ['each sheet holds its head and as many whole rows as fit', { top: 0, head: 40, rows: rows(25, 100) }, [9, 18]],
    ['a head with no room for a row under it moves with the table', { top: SHEET_HEIGHT - 60, head: 40, rows: [50] }, [0]],
    ['a row ending inside the foot room goes on', { top: 0, head: 40, rows: [500, SHEET_HEIGHT - 540 - SHEET_FOOT_ROOM / 2] }, [1]],
    ['a row ending just above the foot room stays', { top: 0, head: 40, rows: [500, SHEET_HEIGHT - 541 - SHEET_FOOT_ROOM] }, []],
    ['a row taller than a sheet gets one of its own', { top: 100, head: 40, rows: [100, 2000, 100] }, [1, 2]],
  ])('%s', (_, layout, starts) => {
    expect(sheetStarts(layout)).toEqual(starts);
  });

  it.each([
    [3, [], [[0, 3]]],
    [0, [], [[0, 0]]],
    [7, [2, 5], [[0, 2], [2, 5], [5, 7]]],
    [4, [0], [[0, 4]]],
  ])('%i rows from the starts %j are drawn as the tables %j', (count, starts, ranges) => {
    expect(sheetRanges(count, starts)).toEqual(ranges);
  });
});

// The print media query, switched by the test as the engine switches it around a print.
function stubPrintMedia() {
  const listeners = new Set<() => void>();
  const query = {
    matches: false,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', (media: string) => (media === 'print' ? query : { ...query, matches: false }));
  return (matches: boolean) =>
    act(() => {
      query.matches = matches;
      listeners.forEach((listener) => listener());
    });
}

// A print layout without an engine: a table 200 px from the top of the sheet, a 40 px head and
// rows of 300 px, each box answered from the element's place; the third row starts 500 px
// further down, as where an engine has already cut the layout into pages. Notes the paper's
// width while the table is measured.
function stubLayout(widths: string[]) {
  const box = (top: number, height: number) => ({ top, height, bottom: top + height }) as DOMRect;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const table = this.closest('table');
    if (!table) return box(0, 0);
    widths.push((this.closest('#print-invoice') as HTMLElement).style.width);
    if (this.tagName === 'TABLE') return box(200, 40 + table.tBodies[0].rows.length * 300);
    if (this.tagName === 'THEAD') return box(200, 40);
    const row = (this as HTMLTableRowElement).sectionRowIndex;
    return box(240 + row * 300 + (row >= 2 ? 500 : 0), 300);
  });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Both layouts, each with its head row and the width it prints at.
describe.each([
  ['A4 invoice', 'a4', 'DESCRIPTIONQTYUNIT PRICETAXTOTAL', '182mm', undefined],
  ['receipt', 'thermal', 'ITEMQTYAMOUNT', '78mm', 'thermal-table'],
])('the printed lines of the %s', (_, printMode, head, width, tableClass) => {
  const props: InvoiceDocumentProps = {
    invoice: invoiceRow({ lines: Array.from({ length: 7 }, (_, at) => line({ description: `Line ${at + 1}` })) }),
    printMode, logo: '/logo.png', businessDisplayName: 'Lotus',
    company: { name: 'Lotus Books', address: '', phone: '', email: '', country: '', taxNumber: '' },
    address: '', phone: '', taxNumber: '', bankDetails: '', thermalHeader: '', thermalFooter: '',
  };
  const tables = () =>
    [...document.querySelectorAll('#print-invoice table')].map((table) => ({
      head: table.querySelector('thead')?.textContent,
      lines: [...table.querySelectorAll('tbody td:first-child')].map((cell) => cell.textContent),
      newSheet: table.classList.contains('invoice-new-sheet'),
      // Every table keeps the look of its layout.
      styled: tableClass === undefined || table.classList.contains(tableClass),
    }));

  it('are one table a sheet, each under its head, while printing, and one table again afterwards', () => {
    const setPrinting = stubPrintMedia();
    const widths: string[] = [];
    stubLayout(widths);
    render(<InvoiceDocument {...props} />);
    const shown = tables();
    expect(shown).toEqual([{ head, lines: props.invoice.lines.map((l) => l.description), newSheet: false, styled: true }]);

    setPrinting(true);
    expect(tables()).toEqual([
      { head, lines: ['Line 1', 'Line 2'], newSheet: false, styled: true },
      { head, lines: ['Line 3', 'Line 4', 'Line 5'], newSheet: true, styled: true },
      { head, lines: ['Line 6', 'Line 7'], newSheet: true, styled: true },
    ]);
    // Measured at the width the layout prints at, which the document does not keep.
    expect(new Set(widths)).toEqual(new Set([width]));
    expect((document.getElementById('print-invoice') as HTMLElement).style.width).toBe('');

    setPrinting(false);
    expect(tables()).toEqual(shown);
  });

  it('are joined again by the end of the print even when the media query does not change back', () => {
    const setPrinting = stubPrintMedia();
    stubLayout([]);
    render(<InvoiceDocument {...props} />);
    setPrinting(true);
    expect(tables()).toHaveLength(3);
    act(() => {
      window.dispatchEvent(new Event('afterprint'));
    });
    expect(tables()).toHaveLength(1);
  });
});
