// A record's picture, or its initials when it has none. Shows only; never loads remote images:
// record pictures are PNG data URLs made on this device.

import { initials } from './initials';

export function RecordAvatar({ image, name }: { image: string; name: string }) {
  if (image) return <img className="record-avatar" src={image} alt="" />;
  return (
    <span className="record-avatar placeholder" aria-hidden="true">
      {initials(name) || '✳'}
    </span>
  );
}
