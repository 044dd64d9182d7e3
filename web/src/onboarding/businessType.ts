// The business type choice shared by onboarding and the company form: how a stored type
// preselects the choice, and what text is sent back (trimmed and lower-cased).

export const businessTypes = ['Retail', 'Service', 'Restaurant', 'Salon', 'Pharmacy', 'Wholesale'] as const;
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
