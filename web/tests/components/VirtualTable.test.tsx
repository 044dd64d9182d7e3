import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { VirtualTable } from '../../src/components/VirtualTable';

const rows = Array.from({ length: 100_000 }, (_, index) => ({ id: `r${index}`, name: `Row ${index}` }));

// The layout engine of the test page draws nothing, so the table body's place in the window is
// given here: `top` is where the body starts relative to the top of the view.
function placeBody(top: number) {
  vi.spyOn(HTMLTableSectionElement.prototype, 'getBoundingClientRect').mockReturnValue({ top, height: 0 } as DOMRect);
  vi.spyOn(HTMLTableRowElement.prototype, 'getBoundingClientRect').mockReturnValue({ top: 0, height: 50 } as DOMRect);
}

function table() {
  return render(
    <VirtualTable
      rows={rows}
      rowKey={(row) => row.id}
      columns={2}
      label="Customers"
      head={
        <>
          <th>NAME</th>
          <th>ID</th>
        </>
      }
      renderRow={(row) => (
        <>
          <td>{row.name}</td>
          <td>{row.id}</td>
        </>
      )}
    />,
  );
}

function drawnIndexes(container: HTMLElement) {
  return Array.from(container.querySelectorAll('tbody tr[aria-rowindex]')).map((row) => Number(row.getAttribute('aria-rowindex')));
}

afterEach(() => vi.restoreAllMocks());

describe('VirtualTable', () => {
  it('draws only the rows in view and a margin, and tells the full row count', () => {
    placeBody(200);
    const { container } = table();
    const table_ = container.querySelector('table')!;
    expect(table_.getAttribute('aria-rowcount')).toBe('100001');
    expect(Array.from(container.querySelectorAll('thead th')).map((cell) => cell.textContent)).toEqual(['NAME', 'ID']);
    const drawn = drawnIndexes(container);
    // A 768 px view below a body starting at 200 px shows rows 0 to 11; twelve more are the margin.
    expect(drawn[0]).toBe(2);
    expect(drawn.length).toBeLessThan(40);
    const spacer = container.querySelector('tbody tr.virtual-spacer:last-child td') as HTMLElement;
    expect(parseFloat(spacer.style.height)).toBe((100_000 - drawn.length) * 50);
  });

  it('follows the scrolling, so every row can be reached', () => {
    placeBody(0);
    const { container } = table();
    placeBody(-(99_990 * 50));
    act(() => {
      document.dispatchEvent(new Event('scroll'));
    });
    const drawn = drawnIndexes(container);
    expect(drawn.at(-1)).toBe(100_001);
    expect(drawn[0]).toBe(99_990 - 12 + 2);
    expect(container.querySelector('tbody tr:last-child')?.getAttribute('aria-rowindex')).toBe('100001');
    expect(container.textContent).toContain('Row 99999');
  });

  it('shows an empty body under its header when there are no rows', () => {
    placeBody(0);
    const { container } = render(
      <VirtualTable rows={[]} rowKey={(row: { id: string }) => row.id} columns={1} head={<th>NAME</th>} renderRow={() => <td />} />,
    );
    expect(container.querySelectorAll('tbody tr')).toHaveLength(0);
    expect(container.querySelector('table')?.getAttribute('aria-rowcount')).toBe('1');
  });
});
