// The search block of a list page: a search icon and the field, bound to the page's search text.

import { Search } from 'lucide-react';

type Props = { label: string; placeholder: string; value: string; onChange: (text: string) => void };

export function SearchField({ label, placeholder, value, onChange }: Props) {
  return (
    <label className="search">
      <Search size={17} aria-hidden="true" />
      <input type="search" aria-label={label} placeholder={placeholder} value={value} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}
