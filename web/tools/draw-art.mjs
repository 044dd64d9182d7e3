// Draws the packaged images into public/: the SVG marks as written, the PNGs rendered by the
// system's Chromium at their exact sizes with transparent backgrounds, and plain placeholder
// pictures for the user guide. Run by hand (npm run draw-art) after changing a drawing.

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

const guides = [
  ['guide/invoices.jpg', 'Invoices', 1280, 720],
  ['guide/expenses.jpg', 'Expenses', 1280, 720],
  ['guide/settings.jpg', 'Settings', 1265, 712],
  ['guide/overview.jpg', 'Overview', 1265, 712],
];

function guidePage(title) {
  return `<!doctype html><html><body style="margin:0;font-family:sans-serif;background:#e9f0f7;color:#21364d">
  <div style="display:flex;height:100vh;gap:30px;padding:16px;box-sizing:border-box">
    <div style="width:245px;border-radius:26px;background:linear-gradient(145deg,#f5f8fc,#e7eef6);box-shadow:6px 6px 14px #bfccdb80"></div>
    <div style="flex:1;display:flex;flex-direction:column;gap:24px">
      <div style="height:56px;border-bottom:1px solid #d5e0eb"></div>
      <div style="font-size:29px;font-weight:650;letter-spacing:-1px">${title}</div>
      <div style="flex:1;border-radius:20px;background:linear-gradient(145deg,#f5f8fc,#e7eef6);box-shadow:6px 6px 14px #bfccdb80"></div>
    </div>
  </div></body></html>`;
}

const browser = await launchBrowser();
try {
  await mkdir(publicDir + 'branding', { recursive: true });
  await mkdir(publicDir + 'guide', { recursive: true });
  await writeFile(publicDir + 'branding/corvane-wordmark.svg', wordmarkSvg());
  await writeFile(publicDir + 'branding/brand-mark.svg', brandMarkSvg());
  for (const [file, svg, width, height] of pngs) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
    await page.screenshot({ path: publicDir + file, omitBackground: true, clip: { x: 0, y: 0, width, height } });
    await page.close();
  }
  for (const [file, title, width, height] of guides) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    await page.setContent(guidePage(title));
    await page.screenshot({ path: publicDir + file, type: 'jpeg', quality: 85, clip: { x: 0, y: 0, width, height } });
    await page.close();
  }
} finally {
  await browser.close();
}
console.log('drawn into', publicDir);
