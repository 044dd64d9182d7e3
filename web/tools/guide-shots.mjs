// Takes the user guide's pictures from the program itself: serves the built page (dist/), opens
// its design preview (no data, light theme) in the system's Chromium at each picture's size, shows
// the page and writes public/guide/<name>.jpg. Run after `npm run build` whenever those pages
// change (npm run guide-shots), then build again so the new pictures are packaged.

import { writeFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from '../e2e/browser.mjs';
import { DIST } from '../e2e/bridge.mjs';
import { startStaticServer } from '../e2e/static-server.mjs';

const guideDir = fileURLToPath(new URL('../public/guide/', import.meta.url));

const pictures = [
  { name: 'invoices', page: 'Invoices', width: 1280, height: 720 },
  { name: 'expenses', page: 'Expenses', width: 1280, height: 720 },
  { name: 'settings', page: 'Settings', width: 1265, height: 712 },
  { name: 'overview', page: 'Overview', width: 1265, height: 712 },
];

const server = await startStaticServer(DIST);
const browser = await launchBrowser();
try {
  for (const { name, page: pageName, width, height } of pictures) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    await page.goto(server.origin + '/');
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByRole('button', { name: 'Explore the read-only preview' }).click();
    await page.locator('.app').waitFor();
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: pageName, exact: true }).click();
    await page.locator('.breadcrumbs strong', { hasText: pageName }).waitFor();
    await page.mouse.move(0, height - 1);
    await page.waitForTimeout(300);
    const picture = await page.screenshot({ type: 'jpeg', quality: 86, clip: { x: 0, y: 0, width, height } });
    await writeFile(`${guideDir}${name}.jpg`, picture);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log('guide pictures written into', guideDir);
