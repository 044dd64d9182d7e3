import { describe, expect, it } from 'vitest';
import { computeTotals, parseScaled } from '../src/lib/amounts';
import { emptyLine } from '../src/lib/ledger';

const line = (quantity: string, price: string, tax_rate: string) => ({ description: 'x', quantity, price, tax_rate });

describe('parseScaled', () => {
  it.each([
    ['12.', 2, 1200n],
    ['0012.5', 2, 1250n],
    ['1.234', 3, 1234n],
    ['0', 2, 0n],
    ['7', 0, 7n],
    ['9999999999.99', 2, 999999999999n],
    // No upper limit at this step: the exact integer comes back.
    ['123456789012345678901234567890', 2, 12345678901234567890123456789000n],
  ])('%s with %i places is %s', (text, places, expected) => {
    expect(parseScaled(text, places)).toBe(expected);
  });

  it.each(['1.234', '-1', '1,000', ' 1', '1 ', '.5', '', '1e3', '+1', '1..2', '١٢'])('refuses %j with 2 places', (text) => {
    expect(() => parseScaled(text, 2)).toThrow('Check amounts');
  });
});

describe('computeTotals', () => {
  it('works the worked example: 1.5 × 10.00 at 8 %', () => {
    expect(computeTotals([line('1.5', '10.00', '8')])).toEqual({ subtotal: 1500, tax: 120, total: 1620 });
  });

  it('rounds each line half up before summing', () => {
    expect(computeTotals([line('0.005', '1.00', '0')]).subtotal).toBe(1);
    expect(computeTotals([line('0.004', '1.00', '0')]).subtotal).toBe(0);
    // Tax is taken from the rounded line amount: 1 cent at 50 % is half a cent, rounded up.
    expect(computeTotals([line('0.005', '1.00', '50')])).toEqual({ subtotal: 1, tax: 1, total: 2 });
    // Two lines of 0.5 cent tax each round separately (1 + 1), not as a sum.
    expect(computeTotals([line('1', '0.01', '50'), line('1', '0.01', '50')]).tax).toBe(2);
  });

  it('gives zeros for no lines', () => {
    expect(computeTotals([])).toEqual({ subtotal: 0, tax: 0, total: 0 });
  });

  it('allows exactly the limit and refuses one cent more', () => {
    expect(computeTotals([line('1', '10000000000.00', '0')]).total).toBe(1_000_000_000_000);
    expect(() => computeTotals([line('1', '10000000000.00', '0'), line('1', '0.01', '0')])).toThrow('Amount exceeds limit');
    // Tax counts toward the limit too.
    expect(() => computeTotals([line('1', '10000000000.00', '0.01')])).toThrow('Amount exceeds limit');
  });

  it('keeps exact figures where floating point would drift', () => {
    // 0.1 + 0.2 style fractions: 3 × 0.10 is exactly 30 cents.
    expect(computeTotals([line('3', '0.10', '0')]).total).toBe(30);
    expect(computeTotals([line('999999.999', '999.99', '0')]).subtotal).toBe(99998999900);
  });

  it('fails the whole list on one bad text', () => {
    expect(() => computeTotals([line('1', '1.00', '0'), line('1', '', '0')])).toThrow('Check amounts');
    expect(() => computeTotals([line('1.2345', '1.00', '0')])).toThrow('Check amounts');
  });

  it('starts new lines as fresh objects', () => {
    const a = emptyLine();
    const b = emptyLine();
    expect(a).toEqual({ description: '', quantity: '1', price: '0.00', tax_rate: '0' });
    expect(a).not.toBe(b);
    expect(computeTotals([a])).toEqual({ subtotal: 0, tax: 0, total: 0 });
  });
});
