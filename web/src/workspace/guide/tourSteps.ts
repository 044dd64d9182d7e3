// The guided tour's six steps: the page each one shows, the element it outlines there, and its card.

export type TourStep = { page: string; selector: string; title: string; text: string };

export const tourSteps: readonly TourStep[] = [
  {
    page: 'Overview',
    selector: '.page-title h1',
    title: 'Check your overview',
    text: 'Start here to see unpaid invoices and today’s financial activity.',
  },
  {
    page: 'Customers',
    selector: '.page-title .primary',
    title: 'Add a customer',
    text: 'Choose New customer to save a name and billing details for your next invoice.',
  },
  {
    page: 'Products & services',
    selector: 'nav button[aria-label="Products & services"]',
    title: 'Prepare your catalog',
    text: 'Save products and services here so you can reuse their names and prices on invoices.',
  },
  {
    page: 'Invoices',
    selector: '.page-title .primary',
    title: 'Create an invoice',
    text: 'Choose New invoice, select a customer, and add line items. Save a draft to review before issuing it.',
  },
  {
    page: 'Expenses',
    selector: '.page-title .primary',
    title: 'Record an expense',
    text: 'Choose Record expense to enter what you spent, the payment date, and the category.',
  },
  {
    page: 'Settings',
    selector: '[aria-label="Open first-time guide"]',
    title: 'Return to the guide',
    text: 'Open Guide whenever you need detailed instructions or want to replay this tour.',
  },
];

export const TOUR_LAUNCHERS = { header: 'quillon-header-tour', guide: 'quillon-start-tour' } as const;
