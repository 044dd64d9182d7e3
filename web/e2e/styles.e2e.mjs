// The style sheet in a real browser: window size steps of the sign-in screen, the workspace frame
// at narrow widths, both themes on the surfaces, and the print rules on an invoice fixture.

import assert from 'node:assert/strict';
import { test } from './harness.mjs';

const style = (locator, property) => locator.evaluate((el, p) => getComputedStyle(el).getPropertyValue(p), property);

async function openPreviewWorkspace(t) {
  await t.page.goto(t.origin + '/');
  await t.page.getByRole('button', { name: 'Explore the read-only preview' }).click();
  await t.page.locator('.app').waitFor();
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
    content.append(wrap);
  });
}

test('the sign-in screen follows its window size steps', async (t) => {
  await t.page.goto(t.origin + '/');
  await t.page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  const wrap = t.page.locator('.rl-form-wrap');
  assert.equal(await style(wrap, 'transform'), 'matrix(1, 0, 0, 1, 0, 8)', 'moved 8 px down at 1440 × 960');
  assert.equal((await t.page.locator('.rl-story').boundingBox()).height, 958);
  await t.page.setViewportSize({ width: 1000, height: 720 });
  assert.equal(await style(t.page.locator('.rl-reassurance'), 'display'), 'none');
  assert.equal(await style(t.page.locator('.rl-story'), 'padding-left'), '32px');
  assert.equal(await style(t.page.locator('.rl-access'), 'padding-right'), '32px');
  assert.equal(await style(t.page.locator('.rl-story h1'), 'font-size'), '31px');
  assert.equal(await style(wrap, 'transform'), 'none');
  await t.shot('signin-1000x720-light');
  await t.page.getByRole('button', { name: 'Sign up', exact: true }).click();
  assert.equal(await style(t.page.locator('.rl-entry-icon'), 'display'), 'none', 'no entry icon on Sign up at 720 px high');
  await t.page.setViewportSize({ width: 700, height: 900 });
  assert.equal(await style(t.page.locator('.rl-story'), 'display'), 'none', 'one column in a narrow browser');
});

test('the light sign-in palette drops the sample gradient and whitens the logo tile', async (t) => {
  await t.page.goto(t.origin + '/');
  await t.page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
  assert.equal(await style(t.page.locator('.rl-sample'), 'background-image'), 'none');
  assert.equal(await style(t.page.locator('.rl-reassurance'), 'background-color'), 'rgb(232, 240, 250)');
  assert.match(await style(t.page.locator('.rl-logo'), 'background-image'), /rgb\(255, 255, 255\)/);
  // The alert stays readable on the light screen.
  await t.page.getByLabel('Email address').fill('owner@shop.lk');
  await t.page.getByLabel('Password', { exact: true }).fill('x');
  await t.page.getByRole('button', { name: 'Sign in to workspace' }).click();
  assert.equal(await style(t.page.locator('.rl-error'), 'color'), 'rgb(166, 55, 68)');
  await t.page.getByRole('button', { name: 'Dark' }).click();
  assert.match(await style(t.page.locator('.rl-sample'), 'background-image'), /linear-gradient/);
  assert.equal(await style(t.page.locator('.rl-error'), 'color'), 'rgb(255, 193, 198)');
});

test('the workspace frame keeps its sidebar, cuts long names and becomes a rail when narrow', async (t) => {
  await t.context.addInitScript(() => localStorage.setItem('corvane-quillon-business', 'A business name that runs on for sixty characters in all...'));
  await openPreviewWorkspace(t);
  const name = t.page.locator('.workspace strong');
  assert.ok((await name.boundingBox()).width <= 140);
  assert.equal(await style(name, 'text-overflow'), 'ellipsis');
  assert.equal((await t.page.locator('.sidebar').boundingBox()).width, 245);
  await t.page.setViewportSize({ width: 1000, height: 720 });
  assert.equal((await t.page.locator('.sidebar').boundingBox()).width, 245);
  assert.equal(await style(t.page.locator('.header-signout span'), 'display'), 'none', 'sign-out shows its icon only at 1000 px');
  await t.page.setViewportSize({ width: 600, height: 800 });
  assert.equal((await t.page.locator('.sidebar').boundingBox()).width, 64);
  assert.equal(await style(t.page.locator('.nav button.active span'), 'display'), 'none');
  assert.equal(await t.page.locator('.nav button.active').evaluate((el) => getComputedStyle(el, '::before').width), '3px');
  await t.shot('workspace-rail-light');
});

test('both themes colour the surfaces while invoice documents stay white', async (t) => {
  await openPreviewWorkspace(t);
  await addInvoiceFixture(t.page);
  const body = t.page.locator('body');
  assert.equal(await style(body, 'background-color'), 'rgb(233, 240, 247)');
  await t.page.getByRole('button', { name: 'Dark' }).click();
  assert.equal(await t.page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  assert.equal(await style(body, 'background-color'), 'rgb(32, 37, 47)');
  assert.equal(await style(body, 'color'), 'rgb(229, 237, 247)');
  assert.equal(await style(t.page.locator('.invoice-paper'), 'background-color'), 'rgb(255, 255, 255)');
  assert.equal(await style(t.page.locator('.thermal-receipt'), 'background-color'), 'rgb(255, 255, 255)');
  assert.equal(await style(t.page.locator('.thermal-receipt'), 'color'), 'rgb(17, 17, 17)');
  await t.shot('workspace-invoice-fixture-dark');
});

test('printing shows the invoice document alone, at 11 pt on A4', async (t) => {
  await openPreviewWorkspace(t);
  await addInvoiceFixture(t.page);
  await t.page.emulateMedia({ media: 'print' });
  for (const selector of ['.sidebar', '.workspace-header', '.page-title', '.document-actions', '.footer', '.preview-return']) {
    assert.equal(await style(t.page.locator(selector).first(), 'display'), 'none', `${selector} is not printed`);
  }
  assert.equal(await style(t.page.locator('.invoice-paper'), 'visibility'), 'visible');
  const size = parseFloat(await style(t.page.locator('.invoice-paper'), 'font-size'));
  assert.ok(Math.abs(size - (11 * 4) / 3) < 0.01, `11 pt (${size}px)`);
  assert.equal(await style(t.page.locator('.invoice-top p'), 'display'), 'none');
  assert.equal(await style(t.page.locator('.panel').first(), 'visibility'), 'hidden');
  assert.equal(await style(t.page.locator('#print-invoice thead'), 'display'), 'table-header-group');
  assert.equal(await style(t.page.locator('#print-invoice tr').first(), 'break-inside'), 'avoid');
  const top = (await t.page.locator('#print-invoice').boundingBox()).y;
  assert.ok(top < 400, `the document starts near the top of the page (${top})`);
  const pdf = await t.page.pdf({ preferCSSPageSize: true });
  const text = pdf.toString('latin1');
  const box = /\/MediaBox \[([^\]]+)\]/.exec(text)?.[1] ?? '';
  const [, , w, h] = box.trim().split(/\s+/).map(Number);
  assert.ok(Math.abs(w - 595.28) < 1 && Math.abs(h - 841.89) < 1, `an A4 page (${box})`);
});
