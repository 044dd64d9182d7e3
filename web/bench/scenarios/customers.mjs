// The Customers page: reaching it from the Overview, and one keystroke in its search.

import { openWorkspace, timeSearchKeystroke, timeSwitch } from '../page.mjs';

export default [
  {
    name: 'switch from Overview to Customers',
    target: 300,
    async run(bench) {
      await openWorkspace(bench);
      return timeSwitch(bench, 'Overview', 'Customers', 'input[aria-label="Search customers"]');
    },
  },
  {
    name: 'one keystroke in the Customers search until the list is drawn',
    target: 300,
    run: (bench) => timeSearchKeystroke(bench, 'Customers', 'Search customers', '7'),
  },
];
