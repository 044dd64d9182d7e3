// The page's copy of the invoice arithmetic, in exact integers (BigInt) so no amount is ever
// rounded by binary fractions. It shows figures; the back end alone decides what is saved.

import type { Line } from './types';

export const CHECK_AMOUNTS = 'Check amounts';
export const AMOUNT_EXCEEDS_LIMIT = 'Amount exceeds limit';
const LIMIT = 1_000_000_000_000n;

export class AmountError extends Error {}

// Digits, optionally one point and up to `places` digits; a lone trailing point is allowed.
export function parseScaled(text: string, places: number): bigint {
  const match = /^([0-9]+)(?:\.([0-9]*))?$/.exec(text);
  if (!match || (match[2] !== undefined && match[2].length > places)) {
    throw new AmountError(CHECK_AMOUNTS);
  }
  const fraction = (match[2] ?? '').padEnd(places, '0');
  return BigInt(match[1]) * 10n ** BigInt(places) + (places > 0 ? BigInt(fraction) : 0n);
}

export type Totals = { subtotal: number; tax: number; total: number };

export function computeTotals(lines: Line[]): Totals {
  let subtotal = 0n;
  let tax = 0n;
  for (const line of lines) {
    const quantity = parseScaled(line.quantity, 3);
    const price = parseScaled(line.price, 2);
    const rate = parseScaled(line.tax_rate, 2);
    const amount = (quantity * price + 500n) / 1000n;
    subtotal += amount;
    tax += (amount * rate + 5000n) / 10000n;
  }
  if (subtotal + tax > LIMIT) throw new AmountError(AMOUNT_EXCEEDS_LIMIT);
  return { subtotal: Number(subtotal), tax: Number(tax), total: Number(subtotal + tax) };
}
