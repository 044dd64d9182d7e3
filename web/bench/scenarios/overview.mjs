// The Overview and Reports pages: the first load until the Overview's figures and panels are drawn,
// the switch to Reports over a one-year range, and a change of the range's start there.

import { openWorkspace, showPage } from '../page.mjs';

const pad = (n) => String(n).padStart(2, '0');
const iso = (date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
const today = new Date();
const TO = iso(today);
const YEAR_AGO = iso(new Date(today.getFullYear() - 1, today.getMonth(), today.getDate()));
const HALF_YEAR_AGO = iso(new Date(today.getFullYear(), today.getMonth() - 6, today.getDate()));

// Sets a range field as typing a date would, on whatever page shows it.
async function setRange(bench, from, to) {
  await bench.page.evaluate(
    async ([start, end]) => {
      const { type, frame } = window.__bench;
      type(document.querySelector('.filters input[type="date"]'), start);
      type(document.querySelectorAll('.filters input[type="date"]')[1], end);
      await frame();
    },
    [from, to],
  );
}

export default [
  {
    name: 'first load until the Overview figures and panels are drawn',
    async run(bench) {
      await bench.page.goto(bench.url);
      return bench.page.evaluate(async () => {
        const { until, frame, loaded } = window.__bench;
        await until(
          () =>
            loaded() &&
            document.querySelector('.stat strong')?.textContent !== '—' &&
            !!document.querySelector('.financial-analytics-grid .trends-month') &&
            !!document.querySelector('.content table tbody tr[aria-rowindex]'),
        );
        await frame();
        return performance.now();
      });
    },
  },
  {
    name: 'switch from Overview to Reports with a one-year range',
    target: 300,
    async run(bench) {
      await showPage(bench, 'Overview');
      await setRange(bench, YEAR_AGO, TO);
      return bench.page.evaluate(async () => {
        const { until, frame, navButton } = window.__bench;
        const begun = performance.now();
        navButton('Reports').click();
        await until(() => document.querySelector('.page-title h1')?.textContent === 'Reports' && !!document.querySelector('.content table'));
        await frame();
        return performance.now() - begun;
      });
    },
  },
  {
    name: 'change the range start on Reports until figures and list are drawn',
    target: 300,
    async run(bench, run) {
      await openWorkspace(bench);
      await showPage(bench, 'Reports');
      await setRange(bench, YEAR_AGO, TO);
      return bench.page.evaluate(
        async (start) => {
          const { until, frame, type, listSignature } = window.__bench;
          // What changes when the period is drawn again: its figures and its invoice list.
          const signature = () => `${document.querySelector('.stats')?.textContent ?? ''}|${listSignature()}`;
          const before = signature();
          const begun = performance.now();
          type(document.querySelector('.filters input[type="date"]'), start);
          await until(() => signature() !== before);
          await frame();
          return performance.now() - begun;
        },
        run % 2 ? HALF_YEAR_AGO : `${TO.slice(0, 7)}-01`,
      );
    },
  },
];
