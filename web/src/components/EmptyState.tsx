// What a list shows while it holds nothing at all: an icon, a heading and one line.

import type { LucideIcon } from 'lucide-react';

export function EmptyState({ icon: Icon, title, text, size = 28 }: { icon: LucideIcon; title: string; text?: string; size?: number }) {
  return (
    <div className="empty">
      <Icon size={size} aria-hidden="true" />
      <h3>{title}</h3>
      {text && <p>{text}</p>}
    </div>
  );
}
