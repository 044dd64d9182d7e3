// The workspace frame: the first load until the Overview is drawn with its data, and the way back
// to the Overview from another page.

import { openWorkspace, timeSwitch } from '../page.mjs';

export default [
  {
    name: 'first load until the Overview is drawn with data',
    async run(bench) {
      await bench.page.goto(bench.url);
      return bench.page.evaluate(async () => {
        await window.__bench.until(window.__bench.loaded);
        await window.__bench.frame();
        return performance.now();
      });
    },
  },
  {
    name: 'switch from Expenses back to Overview',
    target: 300,
    async run(bench) {
      await openWorkspace(bench);
      return timeSwitch(bench, 'Expenses', 'Overview', '.page-title h1');
    },
  },
];
