// The style sheet in a real browser: window size steps of the sign-in screen, the workspace frame
// at narrow widths, both themes on the surfaces, and the print rules on an invoice fixture.

import assert from 'node:assert/strict';
import { expect, test } from './fixtures.mjs';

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
  await expect(wrap, 'moved 8 px down at 1440 × 960').toHaveCSS('transform', 'matrix(1, 0, 0, 1, 0, 8)');
  assert.equal((await page.locator('.rl-story').boundingBox()).height, 958);
  await page.setViewportSize({ width: 1000, height: 720 });
  await expect(page.locator('.rl-reassurance')).toHaveCSS('display', 'none');
  await expect(page.locator('.rl-story')).toHaveCSS('padding-left', '32px');
  await expect(page.locator('.rl-access')).toHaveCSS('padding-right', '32px');
  await expect(page.locator('.rl-story h1')).toHaveCSS('font-size', '31px');
  await expect(wrap).toHaveCSS('transform', 'none');
  await shot('signin-1000x720-light');
  await page.getByRole('button', { name: 'Sign up', exact: true }).click();
  await expect(page.locator('.rl-entry-icon'), 'no entry icon on Sign up at 720 px high').toHaveCSS('display', 'none');
  await page.setViewportSize({ width: 700, height: 900 });
  await expect(page.locator('.rl-story'), 'one column in a narrow browser').toHaveCSS('display', 'none');
});

test('the light sign-in palette drops the sample gradient and whitens the logo tile', async ({ page, preview }) => {
  await page.goto(preview.origin + '/');
  await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  await expect(page.locator('.rl-sample')).toHaveCSS('background-image', 'none');
  await expect(page.locator('.rl-reassurance')).toHaveCSS('background-color', 'rgb(232, 240, 250)');
  await expect(page.locator('.rl-logo')).toHaveCSS('background-image', /rgb\(255, 255, 255\)/);
  // The alert stays readable on the light screen.
  await page.getByLabel('Email address').fill('owner@shop.lk');
  await page.getByLabel('Password', { exact: true }).fill('x');
  await page.getByRole('button', { name: 'Sign in to workspace' }).click();
  await expect(page.locator('.rl-error')).toHaveCSS('color', 'rgb(166, 55, 68)');
  await page.getByRole('button', { name: 'Dark' }).click();
  await expect(page.locator('.rl-sample')).toHaveCSS('background-image', /linear-gradient/);
  await expect(page.locator('.rl-error')).toHaveCSS('color', 'rgb(255, 193, 198)');
});

test('the workspace frame keeps its sidebar, cuts long names and becomes a rail when narrow', async ({ page, context, preview, shot }) => {
  await context.addInitScript(() => localStorage.setItem('corvane-quillon-business', 'A business name that runs on for sixty characters in all...'));
  await openPreviewWorkspace(page, preview);
  const name = page.locator('.workspace strong');
  assert.ok((await name.boundingBox()).width <= 140);
  await expect(name).toHaveCSS('text-overflow', 'ellipsis');
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 245);
  await page.setViewportSize({ width: 1000, height: 720 });
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 245);
  await expect(page.locator('.header-guide span').first(), 'the header buttons show their icons only at 1000 px').toHaveCSS('display', 'none');
  await page.setViewportSize({ width: 600, height: 800 });
  assert.equal((await page.locator('.sidebar').boundingBox()).width, 64);
  await expect(page.locator('.nav button.active span')).toHaveCSS('display', 'none');
  assert.equal(await page.locator('.nav button.active').evaluate((el) => getComputedStyle(el, '::before').width), '3px');
  await shot('workspace-rail-light');
});

test('both themes colour the surfaces while invoice documents stay white', async ({ page, preview, shot }) => {
  await openPreviewWorkspace(page, preview);
  await addInvoiceFixture(page);
  const body = page.locator('body');
  await expect(body).toHaveCSS('background-color', 'rgb(233, 240, 247)');
  await page.getByRole('button', { name: 'Dark' }).click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  await expect(body).toHaveCSS('background-color', 'rgb(32, 37, 47)');
  await expect(body).toHaveCSS('color', 'rgb(229, 237, 247)');
  await expect(page.locator('.invoice-paper')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
  await expect(page.locator('.thermal-receipt')).toHaveCSS('background-color', 'rgb(255, 255, 255)');
  await expect(page.locator('.thermal-receipt')).toHaveCSS('color', 'rgb(17, 17, 17)');
  await shot('workspace-invoice-fixture-dark');
});

test('printing shows the invoice document alone, at 11 pt on A4', async ({ page, preview }) => {
  await openPreviewWorkspace(page, preview);
  await addInvoiceFixture(page);
  await page.emulateMedia({ media: 'print' });
  for (const selector of ['.sidebar', '.workspace-header', '.page-title', '.document-actions', '.footer', '.preview-return']) {
    await expect(page.locator(selector).first(), `${selector} is not printed`).toHaveCSS('display', 'none');
  }
  await expect(page.locator('.invoice-paper')).toHaveCSS('visibility', 'visible');
  const size = parseFloat(await style(page.locator('.invoice-paper'), 'font-size'));
  assert.ok(Math.abs(size - (11 * 4) / 3) < 0.01, `11 pt (${size}px)`);
  await expect(page.locator('.invoice-top p')).toHaveCSS('display', 'none');
  await expect(page.locator('.panel').first()).toHaveCSS('visibility', 'hidden');
  await expect(page.locator('#print-invoice thead')).toHaveCSS('display', 'table-header-group');
  await expect(page.locator('#print-invoice tr').first()).toHaveCSS('break-inside', 'avoid');
  const top = (await page.locator('#print-invoice').boundingBox()).y;
  assert.ok(top < 400, `the document starts near the top of the page (${top})`);
  const pdf = await page.pdf({ preferCSSPageSize: true });
  const text = pdf.toString('latin1');
  const box = /\/MediaBox \[([^\]]+)\]/.exec(text)?.[1] ?? '';
  const [, , w, h] = box.trim().split(/\s+/).map(Number);
  assert.ok(Math.abs(w - 595.28) < 1 && Math.abs(h - 841.89) < 1, `an A4 page (${box})`);
});
