// The user guide's ten topics and their search. Each topic names the page it belongs to, which its
// open button shows; three carry a picture of that page.

export type GuideTopic = { title: string; page: string; badge: string; steps: readonly string[]; screenshot?: string };

export const guideTopics: readonly GuideTopic[] = [
  {
    title: 'First-time setup: Quick start in 4 steps',
    page: 'Overview',
    badge: 'Beginner',
    steps: [
      'Step 1: Open Settings > Business setup to enter your official company name and phone, then choose Open invoice preferences to enter your tax/BRN number and bank account details for invoice receipts.',
      'Step 2: Go to Customers and choose New customer to save your first client with billing address and contact email.',
      'Step 3: Go to Products & services and choose Add item to save products with stock on hand or services with fixed hourly/session rates.',
      'Step 4: Go to Invoices and click New invoice. Pick your customer, choose items from the catalog dropdown for 1-click line creation, review totals, and save draft.',
    ],
  },
  {
    title: 'Issuing invoices & recording payments',
    page: 'Invoices',
    badge: 'Core',
    screenshot: 'invoices',
    steps: [
      'Create an invoice draft or convert one directly from an accepted Quotation.',
      'Review line items, tax percentage, and due date. When ready, click Issue invoice (locks the invoice amounts to guarantee an immutable financial audit trail).',
      'Choose Print for standard A4 PDF invoices or toggle to Thermal POS receipt for 80mm/58mm counter receipt rolls.',
      'Use 1-click WhatsApp or Email sharing to send pre-filled invoice balances to your client.',
      'When payment is received, click Record payment. Enter partial or full amount, payment method (Cash, Bank transfer, Card, Other), and reference.',
    ],
  },
  {
    title: 'Tracking inventory & low-stock alerts',
    page: 'Products & services',
    badge: 'Inventory',
    steps: [
      'Choose Add item and set Item classification to Physical Product (tracks inventory).',
      'Enter Current stock on hand and set your Low stock alert threshold (e.g. 5 units).',
      'The catalog automatically flags items with Green (in stock), Orange (low stock alert), or Red (out of stock) badges.',
      'Use the stock filter dropdown above the catalog table to instantly filter items that need reordering.',
    ],
  },
  {
    title: 'Supplier bills & accounts payable (AP)',
    page: 'Supplier bills',
    badge: 'Purchases',
    steps: [
      'Add your vendor contacts in Purchases > Suppliers.',
      'When receiving a vendor bill, go to Supplier bills and click Add supplier bill.',
      'Select the supplier, bill reference number, category, issue date, due date, and total payable amount.',
      'Track unpaid and overdue vendor bills on your Overview dashboard.',
      'When paying a vendor, click Pay bill on the bill row to record full or partial installments.',
    ],
  },
  {
    title: 'Customer statements & WhatsApp payment reminders',
    page: 'Customer statements',
    badge: 'Collections',
    steps: [
      'Open Sales > Customer statements.',
      'Select any customer from the dropdown to instantly view their complete ledger of issued invoices, payments made, and current balance due.',
      'Click Share via WhatsApp to generate a pre-formatted message with outstanding balance and your bank transfer instructions.',
      'Click Export statement to download a clean CSV file of their statement history.',
    ],
  },
  {
    title: 'Automating recurring invoices & retainers',
    page: 'Recurring invoices',
    badge: 'Automation',
    steps: [
      'Open Sales > Recurring invoices and click New recurring template.',
      'Select the customer, billing frequency (Weekly, Monthly, Quarterly, or Annually), and the next scheduled billing date.',
      'Add recurring service lines or subscription retainers.',
      'Whenever the billing cycle arrives, click Generate invoice to instantly produce a fresh invoice draft ready for review and issuing.',
    ],
  },
  {
    title: 'Credit notes & customer refund audit',
    page: 'Credit notes',
    badge: 'Accounting',
    steps: [
      'When a customer returns goods or requires an adjustment, go to Sales > Credit notes.',
      'Click New credit note, select the customer, and optionally enter the original invoice number (e.g. INV-00001).',
      'Enter the credited amount and state the refund/adjustment reason.',
      'Maintains full GAAP audit traceability without modifying historical immutable invoices.',
    ],
  },
  {
    title: 'Database backup & backup file check',
    page: 'Settings',
    badge: 'Security',
    steps: [
      'Open Settings > Backup & restore.',
      'Click Download complete backup (.json) to export a snapshot of all customers, invoices, catalog items, supplier bills, and expenses as a plain, unencrypted JSON file.',
      'Store backup files on an external USB drive or secure cloud storage.',
      'To check a backup file, click Choose backup file (.json) to inspect it; the program verifies the file but does not restore records from it.',
    ],
  },
  {
    title: 'Everyday expense tracking with voiding audit',
    page: 'Expenses',
    badge: 'Expenses',
    screenshot: 'expenses',
    steps: [
      'Click Record expense on the Expenses page, or press Alt + Shift + E anywhere in the workspace.',
      'Enter the description, category (Rent, Utilities, Supplies, etc.), amount in LKR, payment date, and method.',
      'If an entry was recorded in error, click Void entry and enter a reason. Voided entries remain in audit history but are excluded from reports.',
    ],
  },
  {
    title: 'Workspace customization & keyboard shortcuts',
    page: 'Settings',
    badge: 'Productivity',
    screenshot: 'settings',
    steps: [
      'Set your custom business name and logo image in Settings > Workspace profile.',
      'Toggle Light or Dark theme in Settings > Appearance or in the top navigation bar.',
      'Press Alt + Shift + K anywhere in the workspace to view instant keyboard navigation shortcuts.',
    ],
  },
];

// A topic is listed when its title, page, badge and steps together contain the trimmed search,
// letter case ignored; an empty search lists every topic.
export function matchingTopics(search: string): GuideTopic[] {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return [...guideTopics];
  return guideTopics.filter((topic) => [topic.title, topic.page, topic.badge, ...topic.steps].join(' ').toLowerCase().includes(wanted));
}
