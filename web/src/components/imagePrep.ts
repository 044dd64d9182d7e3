// Turns a chosen photo into a small PNG data URL that the back end's image check accepts:
// type and size are checked before decoding, pixels before drawing, the result's length last.

export const IMAGE_LIMITS = {
  bytes: 10 * 1024 * 1024,
  pixels: 40_000_000,
  side: 512,
  dataUrlChars: 2_000_000,
} as const;

const ACCEPTED = new Set(['image/jpeg', 'image/png', 'image/webp']);

export type DecodedImage = { width: number; height: number; close?: () => void };

export type ImageCodec<B extends DecodedImage = DecodedImage> = {
  decode: (file: Blob) => Promise<B>;
  encode: (bitmap: B, width: number, height: number) => string | Promise<string>;
};

export function targetSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(1, IMAGE_LIMITS.side / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * factor)),
    height: Math.max(1, Math.round(height * factor)),
  };
}

export const browserCodec: ImageCodec<ImageBitmap> = {
  decode: (file) => createImageBitmap(file),
  encode: (bitmap, width, height) => {
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Could not open that image.');
    context.drawImage(bitmap, 0, 0, width, height);
    return canvas.toDataURL('image/png');
  },
};

export async function prepareImage<B extends DecodedImage>(file: File | Blob, codec: ImageCodec<B>): Promise<string> {
  if (!ACCEPTED.has(file.type)) throw new Error('Choose a JPG, PNG or WebP image.');
  if (file.size > IMAGE_LIMITS.bytes) throw new Error('Choose an image smaller than 10 MB.');
  const bitmap = await codec.decode(file);
  try {
    if (bitmap.width * bitmap.height > IMAGE_LIMITS.pixels) throw new Error('Choose an image smaller than 40 megapixels.');
    const size = targetSize(bitmap.width, bitmap.height);
    const dataUrl = await codec.encode(bitmap, size.width, size.height);
    if (dataUrl.length > IMAGE_LIMITS.dataUrlChars) throw new Error('This image is too large. Choose a smaller image.');
    return dataUrl;
  } finally {
    bitmap.close?.();
  }
}
