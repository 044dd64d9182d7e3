// The optional image field of customers, items, suppliers and the workspace profile.
// Only the newest attempt may apply its result; older ones finish silently.

import { ImagePlus, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { RecordAvatar } from './RecordAvatar';
import { browserCodec, prepareImage, type ImageCodec } from './imagePrep';

type Props = {
  value: string;
  name: string;
  onChange: (value: string) => void;
  onBusyChange?: (busy: boolean) => void;
  codec?: ImageCodec;
};

export function ImagePicker({ value, name, onChange, onBusyChange, codec = browserCodec as ImageCodec }: Props) {
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const generation = useRef(0);
  const fileInput = useRef<HTMLInputElement>(null);
  const busyListener = useRef(onBusyChange);
  busyListener.current = onBusyChange;

  useEffect(() => {
    busyListener.current?.(busy);
  }, [busy]);

  useEffect(
    () => () => {
      // Leaving the page: drop any result still on its way.
      generation.current += 1;
      busyListener.current?.(false);
    },
    [],
  );

  async function choose(file: File | undefined) {
    if (!file) return;
    generation.current += 1;
    const attempt = generation.current;
    setError('');
    setBusy(true);
    try {
      const dataUrl = await prepareImage(file, codec);
      if (attempt === generation.current) onChange(dataUrl);
    } catch (reason) {
      if (attempt === generation.current) {
        const text = reason instanceof Error ? reason.message : reason === undefined || reason === null ? '' : String(reason);
        setError(text || 'Could not open that image.');
      }
    } finally {
      if (attempt === generation.current) setBusy(false);
      if (fileInput.current) fileInput.current.value = '';
    }
  }

  function remove() {
    generation.current += 1;
    onChange('');
    setError('');
  }

  return (
    <div className="image-picker full">
      <RecordAvatar image={value} name={name} />
      <div>
        <strong>
          Image <small>Optional</small>
        </strong>
        <p>JPG, PNG or WebP · up to 10 MB. Saved on this device.</p>
        <div className="row-actions">
          <button type="button" className="secondary button" disabled={busy} onClick={() => fileInput.current?.click()}>
            <ImagePlus size={14} />
            {busy ? 'Preparing…' : value ? 'Replace image' : 'Add image'}
          </button>
          {value && (
            <button type="button" className="text-button" disabled={busy} onClick={remove}>
              <Trash2 size={14} />
              Remove
            </button>
          )}
        </div>
        <input
          ref={fileInput}
          type="file"
          hidden
          accept="image/jpeg,image/png,image/webp"
          aria-label="Choose optional image"
          onChange={(event) => void choose(event.target.files?.[0])}
        />
        {error && (
          <p className="image-error" role="alert">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
