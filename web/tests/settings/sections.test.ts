import { describe, expect, it } from 'vitest';
import { matchingSections, settingsSections } from '../../src/workspace/settings/sections';

describe('settings section search', () => {
  it.each([
    ['dark', ['Appearance']],
    ['sqlite', ['Backup & restore']],
    ['backup', ['Backup & restore', 'Updates']],
    ['help keyboard', ['User guide']],
    ['  HELP   Keyboard ', ['User guide']],
    ['pay', ['Preferences & customize']],
    ['theme zebra', []],
  ])('%j lists %j', (search, labels) => {
    expect(matchingSections(search).map((section) => section.label)).toEqual(labels);
  });

  it('an empty search lists all nine sections in index order', () => {
    expect(matchingSections('').map((section) => section.id)).toEqual(['profile', 'company', 'preferences', 'appearance', 'account', 'backup', 'updates', 'guide', 'errors']);
    expect(settingsSections).toHaveLength(9);
  });
});
