// The build output and the two HTML pages as the window shell serves them.

import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { DIST, test } from './fixtures.mjs';

function listFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? listFiles(full) : [relative(DIST, full)];
  });
}

function pngSize(file) {
  const bytes = readFileSync(join(DIST, file));
  assert.equal(bytes.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20), bytes[25]];
}

function jpegSize(file) {
  const bytes = readFileSync(join(DIST, file));
  assert.equal(bytes.readUInt16BE(0), 0xffd8, `${file} is a JPEG`);
  for (let i = 2; i < bytes.length; ) {
    const marker = bytes.readUInt16BE(i);
    const length = bytes.readUInt16BE(i + 2);
    if (marker >= 0xffc0 && marker <= 0xffc3) return [bytes.readUInt16BE(i + 7), bytes.readUInt16BE(i + 5)];
    i += 2 + length;
  }
  throw new Error(`${file}: no frame header`);
}

test('the build holds exactly the files of the asset table, at their sizes', async () => {
  const files = listFiles(DIST).sort();
  const script = files.filter((f) => /^assets\/index-[A-Za-z0-9_-]{8}\.js$/.test(f));
  const sheet = files.filter((f) => /^assets\/index-[A-Za-z0-9_-]{8}\.css$/.test(f));
  assert.equal(script.length, 1, 'one script module');
  assert.equal(sheet.length, 1, 'one style sheet');
  assert.deepEqual(
    files,
    [
      script[0],
      sheet[0],
      'branding/brand-mark.png',
      'branding/brand-mark.svg',
      'branding/corvane-quillon-logo.png',
      'branding/corvane-quillon-symbol.png',
      'branding/corvane-wordmark.png',
      'branding/corvane-wordmark.svg',
      'guide/expenses.jpg',
      'guide/invoices.jpg',
      'guide/overview.jpg',
      'guide/settings.jpg',
      'index.html',
      'splash.html',
    ].sort(),
  );
  // Width, height and colour type 6 (RGBA) of each PNG.
  assert.deepEqual(pngSize('branding/corvane-quillon-symbol.png'), [1254, 1254, 6]);
  assert.deepEqual(pngSize('branding/corvane-quillon-logo.png'), [1254, 1254, 6]);
  assert.deepEqual(pngSize('branding/corvane-wordmark.png'), [145, 67, 6]);
  assert.deepEqual(pngSize('branding/brand-mark.png'), [121, 120, 6]);
  assert.deepEqual(jpegSize('guide/invoices.jpg'), [1280, 720]);
  assert.deepEqual(jpegSize('guide/expenses.jpg'), [1280, 720]);
  assert.deepEqual(jpegSize('guide/settings.jpg'), [1265, 712]);
  assert.deepEqual(jpegSize('guide/overview.jpg'), [1265, 712]);
  for (const [file, box] of [
    ['branding/corvane-wordmark.svg', '0 0 145 67'],
    ['branding/brand-mark.svg', '0 0 121 120'],
  ]) {
    const svg = readFileSync(join(DIST, file), 'utf8');
    assert.match(svg, new RegExp(`viewBox="${box}"`));
    assert.match(svg, /fill="currentColor"/);
    assert.match(svg, /fill-rule="evenodd"/);
  }
});

test('index.html has its head in order, names only the hashed assets, and no inline script', async () => {
  const html = readFileSync(join(DIST, 'index.html'), 'utf8');
  const head = html.slice(html.indexOf('<head>'), html.indexOf('</head>'));
  const order = [
    '<meta charset="UTF-8"',
    '<meta name="viewport" content="width=device-width,initial-scale=1.0"',
    '<link rel="icon" type="image/png" href="/branding/corvane-quillon-symbol.png"',
    '<meta name="theme-color" content="#14243c"',
    '<meta name="description" content="Corvane Quillon — a clearer view of invoices, expenses, and your business."',
    '<title>Corvane Quillon</title>',
    /<script type="module" crossorigin src="\/assets\/index-[A-Za-z0-9_-]{8}\.js"><\/script>/,
    /<link rel="stylesheet" crossorigin href="\/assets\/index-[A-Za-z0-9_-]{8}\.css">/,
  ];
  let at = 0;
  for (const part of order) {
    const rest = head.slice(at);
    const found = typeof part === 'string' ? rest.indexOf(part) : rest.search(part);
    assert.ok(found >= 0, `head holds ${part} after the parts before it`);
    at += found + 1;
  }
  assert.match(html, /<html lang="en">/);
  assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
  assert.equal((html.match(/<script/g) ?? []).length, 1);
  assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/, 'no inline script');
  assert.doesNotMatch(html, /<style/, 'no inline style');
});

test('the page loads under the content-security policy without a console error', async ({ page, preview }) => {
  const response = await page.goto(preview.origin + '/');
  assert.match(response.headers()['content-security-policy'], /script-src 'self'; style-src/);
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  // The style sheet and the wordmark mask loaded: the heading carries the sheet's size.
  assert.equal(await page.locator('.rl-form-wrap h2').evaluate((el) => getComputedStyle(el).fontSize), '28px');
  // Unknown paths answer the entry page, as the shell does.
  await page.goto(preview.origin + '/no/such/page');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
});

test('the splash page shows its texts in a two-column card', async ({ page, preview, shot }) => {
  await page.setViewportSize({ width: 720, height: 440 });
  await page.goto(preview.origin + '/splash');
  assert.equal(await page.title(), 'Starting Corvane Quillon');
  assert.equal(await page.locator('script').count(), 0);
  const status = page.locator('.splash[role="status"][aria-live="polite"]');
  const copy = status.locator('section.copy');
  assert.equal(await copy.locator('.mark img').getAttribute('src'), '/branding/corvane-quillon-symbol.png');
  assert.equal(await copy.locator('.mark img').getAttribute('alt'), 'Corvane Quillon');
  assert.equal(await copy.locator('.eyebrow').textContent(), 'Your business, beautifully organized');
  assert.equal(await copy.locator('h1').innerText(), 'Corvane\nQuillon');
  assert.equal(await copy.locator('.edition').textContent(), 'Desktop edition \u00a0·\u00a0 Version 1.0.0');
  assert.equal(await copy.locator('.status').textContent(), 'Starting your business workspace…');
  assert.equal(await copy.locator('.status .pulse').getAttribute('aria-hidden'), 'true');
  const art = page.locator('.art');
  assert.equal(await art.getAttribute('aria-hidden'), 'true');
  assert.equal(await art.locator('p').innerText(), 'INVOICES IN ORDER.\nBUSINESS IN VIEW.');
  const [copyBox, artBox] = [await copy.boundingBox(), await art.boundingBox()];
  assert.ok(Math.abs(copyBox.width - 0.48 * 718) < 2, `copy column 48 % (${copyBox.width})`);
  assert.ok(Math.abs(artBox.width - 0.52 * 718) < 2, `art column 52 % (${artBox.width})`);
  assert.equal(copyBox.height, 438);
  assert.equal(await copy.locator('.pulse').evaluate((el) => getComputedStyle(el).animationName), 'breathe');
  await shot('splash');
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await copy.locator('.pulse').evaluate((el) => getComputedStyle(el).animationName), 'none');
});
