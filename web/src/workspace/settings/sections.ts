// The sections of the Settings page, in index order, and the index search over them.

import { BookOpen, Building2, Database, Palette, RefreshCw, ShieldCheck, SlidersVertical, Store, TriangleAlert, type LucideIcon } from 'lucide-react';

export type SettingsSectionId = 'profile' | 'company' | 'preferences' | 'appearance' | 'account' | 'backup' | 'updates' | 'guide' | 'errors';

export type SettingsSection = { id: SettingsSectionId; label: string; icon: LucideIcon; terms: string };

export const settingsSections: readonly SettingsSection[] = [
  { id: 'profile', label: 'Workspace profile', icon: Store, terms: 'business company name display billing' },
  { id: 'company', label: 'Business setup', icon: Building2, terms: 'company details business type address phone owner registered information' },
  {
    id: 'preferences',
    label: 'Preferences & customize',
    icon: SlidersVertical,
    terms: 'customization currency formatting thermal receipt payment terms default tax invoice prefix whatsapp email template alerts stock',
  },
  { id: 'appearance', label: 'Appearance', icon: Palette, terms: 'light dark theme colors' },
  { id: 'account', label: 'Account & security', icon: ShieldCheck, terms: 'sign out login portal' },
  { id: 'backup', label: 'Backup & restore', icon: Database, terms: 'backup restore export json sqlite database archive save' },
  { id: 'updates', label: 'Updates', icon: RefreshCw, terms: 'software version install release backup download' },
  { id: 'guide', label: 'User guide', icon: BookOpen, terms: 'help getting started setup shortcuts keyboard' },
  { id: 'errors', label: 'Error preview', icon: TriangleAlert, terms: 'error recovery preview troubleshoot retry' },
];

// Every typed word must occur somewhere in the label or the search terms; words match inside
// longer words, so "pay" finds "payment".
export function matchingSections(search: string): SettingsSection[] {
  const words = search.toLowerCase().trim().split(/\s+/).filter(Boolean);
  return settingsSections.filter((section) => {
    const haystack = `${section.label.toLowerCase()} ${section.terms}`;
    return words.every((word) => haystack.includes(word));
  });
}

export function sectionById(id: string): SettingsSection {
  return settingsSections.find((section) => section.id === id) ?? settingsSections[0];
}
