// The six kinds of business the program knows, with the defaults each gives new catalogue items;
// the business type choice of onboarding and the company form (how a stored type preselects it,
// and what text is sent back, trimmed and lower-cased); and the business modes of the business
// profile.

export type BusinessMode = { name: string; item_type: 'Product' | 'Service'; unit: string };

const RETAIL: BusinessMode = { name: 'Retail', item_type: 'Product', unit: 'Each' };
const SERVICE: BusinessMode = { name: 'Service', item_type: 'Service', unit: 'Hour' };
const OTHERS: readonly BusinessMode[] = [
  { name: 'Restaurant', item_type: 'Product', unit: 'Portion' },
  { name: 'Salon', item_type: 'Service', unit: 'Session' },
  { name: 'Pharmacy', item_type: 'Product', unit: 'Pack' },
  { name: 'Wholesale', item_type: 'Product', unit: 'Case' },
];

// The sign-up forms lead with Retail, the business profile's mode list with Service.
export const businessTypes: readonly string[] = Object.freeze([RETAIL, SERVICE, ...OTHERS].map((kind) => kind.name));
export const businessModes: readonly BusinessMode[] = Object.freeze([SERVICE, RETAIL, ...OTHERS]);

export const OTHER = 'Other';

export type TypeChoice = { chosen: string; custom: string };

export function initialTypeChoice(stored: string | undefined): TypeChoice {
  const text = (stored ?? '').trim();
  if (!text) return { chosen: '', custom: '' };
  const known = businessTypes.find((type) => type.toLowerCase() === text.toLowerCase());
  if (known) return { chosen: known, custom: '' };
  return { chosen: OTHER, custom: text.toLowerCase() === 'other' ? '' : text };
}

// Empty when nothing is chosen; "other" when Other has no custom text.
export function typeToSend({ chosen, custom }: TypeChoice): string {
  const type = chosen === OTHER ? custom.trim() || OTHER : chosen;
  return type.trim().toLowerCase();
}
