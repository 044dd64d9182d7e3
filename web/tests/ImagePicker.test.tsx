import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ImagePicker } from '../src/components/ImagePicker';
import { IMAGE_LIMITS, prepareImage, targetSize, type DecodedImage, type ImageCodec } from '../src/components/imagePrep';
import { deferred } from './bridge';

function file(type: string, size: number, name = 'photo') {
  const f = new File(['x'], name, { type });
  Object.defineProperty(f, 'size', { value: size });
  return f;
}

function codec(width: number, height: number, dataUrl = 'data:image/png;base64,AAAA') {
  const close = vi.fn();
  const encode = vi.fn((_b: DecodedImage, _w: number, _h: number) => dataUrl);
  const c: ImageCodec = { decode: vi.fn(async () => ({ width, height, close })), encode };
  return { codec: c, close, encode };
}

describe('targetSize', () => {
  it.each([
    [4000, 3000, 512, 384],
    [300, 200, 300, 200],
    [2000, 1, 512, 1],
    [1, 5000, 1, 512],
    [512, 512, 512, 512],
  ])('%i×%i becomes %i×%i', (w, h, tw, th) => {
    expect(targetSize(w, h)).toEqual({ width: tw, height: th });
  });
});

describe('prepareImage', () => {
  it('refuses other types before looking at the size', async () => {
    const { codec: c } = codec(10, 10);
    await expect(prepareImage(file('image/gif', IMAGE_LIMITS.bytes * 5), c)).rejects.toThrow('Choose a JPG, PNG or WebP image.');
    expect(c.decode).not.toHaveBeenCalled();
  });

  it('allows exactly 10 MB and 40 megapixels, one more of either fails', async () => {
    await expect(prepareImage(file('image/png', IMAGE_LIMITS.bytes), codec(10, 10).codec)).resolves.toMatch(/^data:/);
    await expect(prepareImage(file('image/png', IMAGE_LIMITS.bytes + 1), codec(10, 10).codec)).rejects.toThrow('Choose an image smaller than 10 MB.');
    await expect(prepareImage(file('image/jpeg', 5), codec(8000, 5000).codec)).resolves.toMatch(/^data:/);
    const big = codec(8000, 5001);
    await expect(prepareImage(file('image/jpeg', 5), big.codec)).rejects.toThrow('Choose an image smaller than 40 megapixels.');
    expect(big.close).toHaveBeenCalled();
  });

  it('draws at the target size and refuses a data URL over 2,000,000 characters', async () => {
    const ok = codec(4000, 3000);
    await prepareImage(file('image/webp', 5), ok.codec);
    expect(ok.encode.mock.calls[0].slice(1)).toEqual([512, 384]);
    const huge = codec(10, 10, 'd'.repeat(IMAGE_LIMITS.dataUrlChars + 1));
    await expect(prepareImage(file('image/png', 5), huge.codec)).rejects.toThrow('This image is too large. Choose a smaller image.');
    await expect(prepareImage(file('image/png', 5), codec(10, 10, 'd'.repeat(IMAGE_LIMITS.dataUrlChars)).codec)).resolves.toHaveLength(IMAGE_LIMITS.dataUrlChars);
  });
});

describe('ImagePicker', () => {
  it('applies only the newest attempt and reports busy until it ends', async () => {
    const first = deferred<DecodedImage>();
    const second = deferred<DecodedImage>();
    const decodes = [first, second];
    const c: ImageCodec = { decode: vi.fn(() => decodes.shift()!.promise), encode: (_b, w, h) => `data:image/png;base64,${w}x${h}` };
    const onChange = vi.fn();
    const onBusyChange = vi.fn();
    const { container } = render(<ImagePicker value="" name="Ann" onChange={onChange} onBusyChange={onBusyChange} codec={c} />);
    const input = container.querySelector('input[type=file]') as HTMLInputElement;
    expect(input.getAttribute('accept')).toBe('image/jpeg,image/png,image/webp');
    fireEvent.change(input, { target: { files: [file('image/png', 10)] } });
    fireEvent.change(input, { target: { files: [file('image/png', 10)] } });
    expect(screen.getByRole('button', { name: 'Preparing…' })).toBeTruthy();
    await act(async () => second.resolve({ width: 20, height: 10 }));
    expect(onChange.mock.calls).toEqual([['data:image/png;base64,20x10']]);
    await act(async () => first.resolve({ width: 30, height: 30 }));
    expect(onChange.mock.calls).toHaveLength(1);
    expect(onBusyChange.mock.calls.map((c) => c[0])).toEqual([false, true, false]);
  });

  it('shows the failure of the newest attempt and removes the image', async () => {
    const onChange = vi.fn();
    const { container, rerender } = render(<ImagePicker value="" name="Ann" onChange={onChange} codec={codec(1, 1).codec} />);
    const input = container.querySelector('input[type=file]') as HTMLInputElement;
    await act(async () => {
      fireEvent.change(input, { target: { files: [file('image/gif', 1)] } });
    });
    expect(screen.getByRole('alert').textContent).toBe('Choose a JPG, PNG or WebP image.');
    expect(onChange).not.toHaveBeenCalled();
    rerender(<ImagePicker value="data:image/png;base64,AA==" name="Ann" onChange={onChange} codec={codec(1, 1).codec} />);
    expect(screen.getByRole('button', { name: 'Replace image' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove' }));
    expect(onChange).toHaveBeenCalledWith('');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
