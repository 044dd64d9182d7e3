// The Expenses page: reaching it from Customers, one keystroke in its search, and a saved expense
// from the submit until the reloaded list shows it.

import { showPage, timeSearchKeystroke, timeSwitch } from '../page.mjs';

export default [
  {
    name: 'switch from Customers to Expenses',
    target: 300,
    run: (bench) => timeSwitch(bench, 'Customers', 'Expenses', 'input[aria-label="Search expenses"]'),
  },
  {
    name: 'one keystroke in the Expenses search until the list is drawn',
    target: 300,
    run: (bench) => timeSearchKeystroke(bench, 'Expenses', 'Search expenses', '7'),
  },
  {
    name: 'a saved expense: submit until the reloaded list shows it',
    target: (bench) => bench.snapshotMs + 500,
    async run(bench, round) {
      await showPage(bench, 'Expenses');
      const { page } = bench;
      const opener = page.locator('.page-title .primary');
      const search = page.locator('input[aria-label="Search expenses"]');
      if ((await search.count()) === 0) return null;
      // The list draws only the rows in view, and many expenses share today's date: searching for
      // the new description first makes the saved expense the one row the reloaded list shows.
      const description = `Bench expense ${round} ${Date.now()}`;
      await search.fill(description);
      await opener.click();
      const form = page.locator('dialog[open] form');
      if ((await form.count()) === 0) return null;
      await form.locator('[name="description"]').fill(description);
      await form.locator('[name="category"]').fill('Supplies');
      await form.locator('[name="amount"]').fill('12.50');
      return page.evaluate(async (text) => {
        const { until, frame } = window.__bench;
        const submit = document.querySelector('dialog[open] form [type="submit"]');
        const begun = performance.now();
        submit.click();
        await until(() => !document.querySelector('dialog[open]') && [...document.querySelectorAll('.content table tbody tr')].some((row) => row.textContent.includes(text)));
        await frame();
        return performance.now() - begun;
      }, description);
    },
  },
];
