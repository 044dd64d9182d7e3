import { afterEach, describe, expect, it, vi } from 'vitest';
import { csvContent, downloadCsv } from '../src/lib/csv';

const bytes = (text: string) => Array.from(new TextEncoder().encode(text));

describe('csvContent', () => {
  it('quotes every cell, doubles quotes and joins rows with CR LF', () => {
    const text = csvContent(['Name', 'Note'], [['Ann "A"', ''], ['Bo', 'x,y']]);
    expect(text).toBe('\uFEFF"Name","Note"\r\n"Ann ""A""",""\r\n"Bo","x,y"');
  });

  it.each([
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['+1', `"'+1"`],
    ['@cmd', `"'@cmd"`],
    ['-2', `"'-2"`],
    ['\tx', `"'\tx"`],
    ['\rx', `"'\rx"`],
    ['a=b', '"a=b"'],
  ])('guards the text cell %j', (cell, expected) => {
    expect(csvContent([cell], [])).toBe('\uFEFF' + expected);
  });

  it('writes numbers unguarded, negative ones too', () => {
    expect(csvContent([-250, 0, 12.5], [])).toBe('\uFEFF"-250","0","12.5"');
  });

  it('has no line break after a lone header and begins with the UTF-8 byte-order mark', () => {
    const text = csvContent(['Only'], []);
    expect(text).not.toContain('\r\n');
    expect(bytes(text).slice(0, 3)).toEqual([0xef, 0xbb, 0xbf]);
  });
});

describe('downloadCsv', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('offers the file through a temporary URL that is released a second later', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    const create = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:report';
    });
    const revoke = vi.fn();
    Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
    const clicks: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download, attached: this.isConnected });
    });

    downloadCsv(['A'], [['=1']], 'corvane-report-2026-01-01-2026-01-31.csv');

    expect(clicks).toEqual([{ href: 'blob:report', download: 'corvane-report-2026-01-01-2026-01-31.csv', attached: false }]);
    expect(blobs[0].type).toBe('text/csv;charset=utf-8');
    const content = new Uint8Array(await blobs[0].arrayBuffer());
    expect(Array.from(content.slice(0, 3))).toEqual([0xef, 0xbb, 0xbf]);
    expect(new TextDecoder().decode(content.slice(3))).toBe(`"A"\r\n"'=1"`);
    vi.advanceTimersByTime(999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:report');
  });
});
