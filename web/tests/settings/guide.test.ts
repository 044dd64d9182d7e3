import { describe, expect, it } from 'vitest';
import { guideTopics, matchingTopics } from '../../src/workspace/guide/guideTopics';
import { tourSteps } from '../../src/workspace/guide/tourSteps';

const titles = (search: string) => matchingTopics(search).map((topic) => topic.title);

describe('guide search', () => {
  it.each([
    ['backup', ['Database backup & backup file check']],
    ['thermal', ['Issuing invoices & recording payments']],
    ['supplier', ['Supplier bills & accounts payable (AP)', 'Database backup & backup file check']],
    ['stock', ['First-time setup: Quick start in 4 steps', 'Tracking inventory & low-stock alerts']],
    ['nothing like this', []],
  ])('%j lists %j', (search, expected) => {
    expect(titles(search)).toEqual(expected);
  });

  it.each(['backup', 'thermal', 'supplier', 'stock'])('%j in upper case with spaces around gives the same topics', (search) => {
    expect(titles(`  ${search.toUpperCase()}   `)).toEqual(titles(search));
  });

  it('an empty search lists all ten topics in order', () => {
    expect(titles('   ')).toEqual(guideTopics.map((topic) => topic.title));
    expect(guideTopics).toHaveLength(10);
  });

  it('offers only the payment methods the payment dialog has, and no encrypted or restoring backup', () => {
    const text = guideTopics.flatMap((topic) => [topic.title, ...topic.steps]).join('\n');
    expect(text).toContain('(Cash, Bank transfer, Card, Other)');
    expect(text).not.toMatch(/Cheque|encrypted snapshot|Select backup file|Create complete database backup|offline restore/);
    expect(text).toContain('Download complete backup (.json)');
    expect(text).toContain('Choose backup file (.json)');
  });
});

describe('tour steps', () => {
  it('visit six pages and end on Settings', () => {
    expect(tourSteps.map((step) => step.page)).toEqual(['Overview', 'Customers', 'Products & services', 'Invoices', 'Expenses', 'Settings']);
  });
});
