// CSV files offered for download: every cell quoted, formula-looking text defused, UTF-8 with a
// byte-order mark so spreadsheet programs read the rupee amounts and names correctly.

export type CsvCell = string | number | boolean | null | undefined;

const FORMULA_START = new Set(['=', '+', '@', '-', '\t', '\r']);

function cellText(cell: CsvCell): string {
  if (typeof cell === 'string') {
    // Only typed text can carry a formula; numbers (negative ones too) are written as they are.
    return FORMULA_START.has(cell.charAt(0)) ? `'${cell}` : cell;
  }
  return String(cell);
}

export function csvContent(header: CsvCell[], rows: CsvCell[][]): string {
  const lines = [header, ...rows].map((row) => row.map((cell) => `"${cellText(cell).replace(/"/g, '""')}"`).join(','));
  return '\uFEFF' + lines.join('\r\n');
}

export function downloadCsv(header: CsvCell[], rows: CsvCell[][], fileName: string): void {
  const blob = new Blob([csvContent(header, rows)], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
