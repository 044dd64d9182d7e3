// Draws the packaged images into public/: the SVG marks as written, the PNGs rendered by the
// system's Chromium at their exact sizes with transparent backgrounds. Run by hand (npm run
// draw-art) after changing a drawing. The user guide's pictures come from tools/guide-shots.mjs.

import { mkdir, writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { brandMarkSvg, logoSvg, symbolSvg, wordmarkSvg } from './art.mjs';
import { launchBrowser } from '../e2e/browser.mjs';

const publicDir = fileURLToPath(new URL('../public/', import.meta.url));

function coloured(svg, colour) {
  return svg.replace(/currentColor/g, colour);
}

const pngs = [
  ['branding/corvane-quillon-symbol.png', symbolSvg(), 1254, 1254],
  ['branding/corvane-quillon-logo.png', logoSvg(), 1254, 1254],
  ['branding/corvane-wordmark.png', coloured(wordmarkSvg(), '#21364d'), 145, 67],
  ['branding/brand-mark.png', coloured(brandMarkSvg(), '#376c9d'), 121, 120],
];

const browser = await launchBrowser();
try {
  await mkdir(publicDir + 'branding', { recursive: true });
  await writeFile(publicDir + 'branding/corvane-wordmark.svg', wordmarkSvg());
  await writeFile(publicDir + 'branding/brand-mark.svg', brandMarkSvg());
  for (const [file, svg, width, height] of pngs) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
    await page.screenshot({ path: publicDir + file, omitBackground: true, clip: { x: 0, y: 0, width, height } });
    await page.close();
  }
} finally {
  await browser.close();
}
console.log('drawn into', publicDir);
