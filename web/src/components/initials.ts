// Initials of a display name: the first character of each of the first two words, upper-cased.
// Works on code points so a name that starts with a non-Latin letter keeps a whole character.

export function initials(name: string): string {
  const words = name.split(/\s+/).filter((word) => word.length > 0).slice(0, 2);
  return words.map((word) => Array.from(word)[0] ?? '').join('').toUpperCase();
}
