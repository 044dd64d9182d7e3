// The style sheet in a real browser: window size steps of the sign-in screen, the workspace frame
// at narrow widths, both themes on the surfaces, and the print rules on an invoice fixture.

import assert from 'node:assert/strict';
import { test } from './fixtures.mjs';

const style = (locator, property) => locator.evaluate((el, p) => getComputedStyle(el).getPropertyValue(p), property);

async function openPreviewWorkspace(page, preview) {
  await page.goto(preview.origin + '/');
  await page.getByRole('button', { name: 'Explore the read-only preview' }).click();
  await page.locator('.app').waitFor();
}

// A document as the invoices page draws it; the page builds it with React, here it is a fixture.
async function addInvoiceFixture(page) {
  await page.evaluate(() => {
    const content = document.querySelector('.content');
    const wrap = document.createElement('div');
    wrap.innerHTML = `
      <div class="document-actions"><button class="secondary button">Print</button></div>
      <div id="print-invoice">
        <article class="invoice-paper">
          <div class="invoice-top"><div><span class="invoice-brand">Ceylon Trading</span><p>hidden on paper</p></div><div><h2>INVOICE</h2></div></div>
          <table><thead><tr><th>Item</th><th>Qty</th></tr></thead><tbody><tr><td>Tea</td><td>2</td></tr></tbody></table>
          <div class="invoice-totals"><p class="total"><span>Total</span><strong>LKR 20.00</strong></p></div>
        </article>
        <article class="thermal-receipt"><div class="thermal-header"><h2>Ceylon Trading</h2></div></article>
      </div>`;
    // First in the content, as on the Invoices page, whatever page the preview shows.
    content.prepend(wrap);
  });
}

test('the sign-in screen follows its window size steps', async ({ page, preview, shot }) => {
  await page.goto(preview.origin + '/');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  const wrap = page.locator('.rl-form-wrap');
  assert.equal(await style(wrap, 'transform'), 'matrix(1, 0, 0, 1, 0, 8)', 'moved 8 px down at 1440 × 960');
  assert.equal((await page.locator('.rl-story').boundingBox()).height, 958);
  await page.setViewportSize({ width: 1000, height: 720 });
  assert.equal(await style(page.locator('.rl-reassurance'), 'display'), 'none');
  assert.equal(await style(page.locator('.rl-story'), 'padding-left'), '32px');
  assert.equal(await style(page.locator('.rl-access'), 'padding-right'), '32px');
  assert.equal(await style(page.locator('.rl-story h1'), 'font-size'), '31px');
  assert.equal(await style(wrap, 'transform'), 'none');
  await shot('signin-1000x720-light');
  await page.getByRole('button', { name: 'Sign up', exact: true }).click();
  assert.equal(await style(page.locator('.rl-entry-icon'), 'display'), 'none', 'no entry icon on Sign up at 720 px high');
  await page.setViewportSize({ width: 700, height: 900 });
  assert.equal(await style(page.locator('.rl-story'), 'display'), 'none', 'one column in a narrow browser');
});

test('the light sign-in palette drops the sample gradient and whitens the logo tile', async ({ page, preview }) => {
  await page.goto(preview.origin + '/');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.equal(await style(page.locator('.rl-sample'), 'background-image'), 'none');
  assert.equal(await style(page.locator('.rl-reassurance'), 'background-color'), 'rgb(232, 240, 250)');
  assert.match(await style(page.locator('.rl-logo'), 'background-image'), /rgb\(255, 255, 255\)/);
  // The alert stays readable on the light screen.
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('x');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  assert.equal(await style(page.locator('.rl-error'), 'color'), 'rgb(166, 55, 68)');
  await page.getByRole('button', { name: 'Dark' }).click();
  assert.match(await style(page.locator('.rl-sample'), 'background-image'), /linear-gradient/);
  assert.equal(await style(page.locator('.rl-error'), 'color'), 'rgb(255, 193, 198)');
});

test('the workspace frame keeps its sidebar, cuts long names and becomes a rail when narrow', async ({ page, context, preview, shot }) => {
  await context.addInitScript(() => localStorage.setItem('corvane-quillon-business', 'A business name that runs on for sixty characters in all...'));
  await openPreviewWorkspace(page, preview);
  const name = page.locator('.workspace strong');
  assert.ok((await name.boundingBox()).width <= 140);
  assert.equal(await style(name, 'text-overflow'), 'ellipsis');
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 245);
  await page.setViewportSize({ width: 1000, height: 720 });
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 245);
  assert.equal(await style(page.locator('.header-guide span').first(), 'display'), 'none', 'the header buttons show their icons only at 1000 px');
  await page.setViewportSize({ width: 600, height: 800 });
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 64);
  assert.equal(await style(page.locator('.nav button.active span'), 'display'), 'none');
  assert.equal(await page.locator('.nav button.active').evaluate((el) => getComputedStyle(el, '::before').width), '3px');
  await shot('workspace-rail-light');
});

test('both themes colour the surfaces while invoice documents stay white', async ({ page, preview, shot }) => {
  await openPreviewWorkspace(page, preview);
  await addInvoiceFixture(page);
  const body = page.locator('body');
  assert.equal(await style(body, 'background-color'), 'rgb(233, 240, 247)');
  await page.getByRole('button', { name: 'Dark' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  assert.equal(await style(body, 'background-color'), 'rgb(32, 37, 47)');
  assert.equal(await style(body, 'color'), 'rgb(229, 237, 247)');
  assert.equal(await style(page.locator('.invoice-paper'), 'background-color'), 'rgb(255, 255, 255)');
  assert.equal(await style(page.locator('.thermal-receipt'), 'background-color'), 'rgb(255, 255, 255)');
  assert.equal(await style(page.locator('.thermal-receipt'), 'color'), 'rgb(17, 17, 17)');
  await shot('workspace-invoice-fixture-dark');
});

test('printing shows the invoice document alone, at 11 pt on A4', async ({ page, preview }) => {
  await openPreviewWorkspace(page, preview);
  await addInvoiceFixture(page);
  await page.emulateMedia({ media: 'print' });
  for (const selector of ['.sidebar', '.workspace-header', '.page-title', '.document-actions', '.footer', '.preview-return']) {
    assert.equal(await style(page.locator(selector).first(), 'display'), 'none', `${selector} is not printed`);
  }
  assert.equal(await style(page.locator('.invoice-paper'), 'visibility'), 'visible');
  const size = parseFloat(await style(page.locator('.invoice-paper'), 'font-size'));
  assert.ok(Math.abs(size - (11 * 4) / 3) < 0.01, `11 pt (${size}px)`);
  assert.equal(await style(page.locator('.invoice-top p'), 'display'), 'none');
  assert.equal(await style(page.locator('.panel').first(), 'visibility'), 'hidden');
  assert.equal(await style(page.locator('#print-invoice thead'), 'display'), 'table-header-group');
  assert.equal(await style(page.locator('#print-invoice tr').first(), 'break-inside'), 'avoid');
  const top = (await page.locator('#print-invoice').boundingBox()).y;
  assert.ok(top < 400, `the document starts near the top of the page (${top})`);
  const pdf = await page.pdf({ preferCSSPageSize: true });
  const text = pdf.toString('latin1');
  const box = /\/MediaBox \[([^\]]+)\]/.exec(text)?.[1] ?? '';
  const [, , w, h] = box.trim().split(/\s+/).map(Number);
  assert.ok(Math.abs(w - 595.28) < 1 && Math.abs(h - 841.89) < 1, `an A4 page (${box})`);
});
