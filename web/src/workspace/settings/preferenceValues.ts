// How the preferences panel turns what a control holds into the stored kind of its key.

import type { Preferences } from '../../lib/preferences';

// Number fields: an empty or unreadable entry counts as 0, then the value is held at the minimum.
export function heldNumber(entry: string, minimum: number): number {
  const value = Number(entry);
  return Math.max(minimum, entry.trim() === '' || !Number.isFinite(value) ? 0 : value);
}

export const numberMinimum = { defaultLowStockThreshold: 1, overdueAlertDays: 0 } as const;

// The three yes-or-no lists store booleans; their options carry these words.
export const yesNoOptions = {
  numberDecimals: ['cents', 'round'],
  soundEffects: ['on', 'off'],
  includeImagesInBackup: ['yes', 'no'],
} as const;

export type YesNoKey = keyof typeof yesNoOptions;

export function yesNoValue(key: YesNoKey, word: string): boolean {
  return word === yesNoOptions[key][0];
}

export function yesNoWord(key: YesNoKey, value: unknown): string {
  return value ? yesNoOptions[key][0] : yesNoOptions[key][1];
}

export function withValue(draft: Preferences, key: string, value: unknown): Preferences {
  return { ...draft, [key]: value };
}
