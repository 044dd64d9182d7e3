// Files offered for download, and CSV files among them: every cell quoted, formula-looking text
// defused, UTF-8 with a byte-order mark so spreadsheet programs read the rupee amounts and names
// correctly.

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

// Offers text as a file download through a temporary object address, released a second later.
export function downloadText(text: string, type: string, fileName: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export function downloadCsv(header: CsvCell[], rows: CsvCell[][], fileName: string): void {
  downloadText(csvContent(header, rows), 'text/csv;charset=utf-8', fileName);
}
