// The search block of a list page: a search icon and the field, bound to the page's search text.

import { Search } from 'lucide-react';

type Props = { label: string; placeholder: string; value: string; onChange: (text: string) => void; iconSize?: number };

export function SearchField({ label, placeholder, value, onChange, iconSize = 17 }: Props) {
  return (
    <label className="search">
      <Search size={iconSize} aria-hidden="true" />
      <input type="search" aria-label={label} placeholder={placeholder} value={value} onChange={(event) => onChange(event.target.value)} />
    </label>
  );
}
