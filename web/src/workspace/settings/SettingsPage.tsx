// The Settings page: a searchable index of sections beside the surface of the chosen one. The
// chosen section belongs to the workspace, so other places can open Settings at a section; the
// page's own drafts and messages live only while it is shown.

import { ChevronRight, Search } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { ImagePicker } from '../../components/ImagePicker';
import { RecoveryScreen } from '../../components/RecoveryScreen';
import { CompanyDetailsForm } from '../../onboarding/CompanyDetailsForm';
import { STORAGE_KEYS, writeStored } from '../../lib/storage';
import { UserGuide } from '../guide/UserGuide';
import type { SettingsPageProps } from '../shell/pageProps';
import { AccountUpdatesPanel } from './AccountUpdatesPanel';
import { BackupPanel } from './BackupPanel';
import { PreferencesPanel } from './PreferencesPanel';
import { matchingSections, sectionById } from './sections';

export const PROFILE_SAVED = 'Workspace profile saved on this device.';
export const PROFILE_FAILED = 'Could not save the workspace profile on this device.';
export const PREVIEW_REFRESHED = 'Preview refreshed. Your workspace is working normally.';

type ProfileMessage = { text: string; error: boolean } | null;

// Unlike the convenience writes elsewhere, the profile must know when storage refuses it.
function storeBusinessName(name: string) {
  window.localStorage.setItem(STORAGE_KEYS.business, name);
}

export function SettingsPage(props: SettingsPageProps) {
  const { initialSection, setActive, business, setBusiness, workspaceImage, saveImage, theme, setTheme, navigate, startTour } = props;
  const [settingsSearch, setSettingsSearch] = useState('');
  const [pendingDisplayName, setPendingDisplayName] = useState<string | null>(null);
  const [pendingWorkspaceImage, setPendingWorkspaceImage] = useState<string | null>(null);
  const [profileImageBusy, setProfileImageBusy] = useState(false);
  const [profileMessage, setProfileMessage] = useState<ProfileMessage>(null);
  const [previewNotice, setPreviewNotice] = useState('');
  const heading = useRef<HTMLHeadingElement>(null);
  const focusHeading = useRef(false);

  const section = sectionById(initialSection);
  const matches = matchingSections(settingsSearch);

  useEffect(() => {
    setSettingsSearch('');
  }, [section.id]);

  useEffect(() => {
    if (!focusHeading.current) return;
    focusHeading.current = false;
    heading.current?.focus();
  });

  // The heading takes the focus once the chosen section is drawn (at once when it is shown already).
  function choose(id: string) {
    if (id === section.id) {
      heading.current?.focus();
      return;
    }
    focusHeading.current = true;
    setActive(id);
  }

  function saveWorkspaceProfile(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    const name = pendingDisplayName ?? business;
    try {
      if (pendingWorkspaceImage !== null) {
        saveImage(pendingWorkspaceImage);
        setPendingWorkspaceImage(null);
      }
      storeBusinessName(name);
      setBusiness(name);
      setPendingDisplayName(null);
      setProfileMessage({ text: PROFILE_SAVED, error: false });
    } catch {
      setProfileMessage({ text: PROFILE_FAILED, error: true });
    }
  }

  async function companySaved(name: string) {
    setBusiness(name);
    writeStored(STORAGE_KEYS.business, name);
    await props.onCompanySaved();
  }

  const shownName = pendingDisplayName ?? business;
  const accountSection = section.id === 'account' || section.id === 'updates';
  const Icon = section.icon;

  let content: ReactNode = null;
  switch (section.id) {
    case 'profile':
      content = (
        <>
          <form className="settings-profile" onSubmit={saveWorkspaceProfile}>
            <label>
              Business display name
              <input
                type="text"
                required
                maxLength={100}
                value={shownName}
                onChange={(event) => {
                  setPendingDisplayName(event.target.value);
                  setProfileMessage(null);
                }}
              />
            </label>
            <p>The display name appears in your workspace sidebar.</p>
            <ImagePicker
              name={shownName}
              value={pendingWorkspaceImage ?? workspaceImage}
              onChange={setPendingWorkspaceImage}
              onBusyChange={setProfileImageBusy}
            />
            <button type="submit" className="primary button" disabled={profileImageBusy}>
              Save profile
            </button>
            {profileMessage && (
              <p className={profileMessage.error ? 'error' : 'notice'} role={profileMessage.error ? 'alert' : 'status'}>
                {profileMessage.text}
              </p>
            )}
          </form>
          <div className="settings-group">
            <h3>Company details</h3>
            <p>Update your registered business name, type, contact details, and address.</p>
            <button type="button" className="secondary button" onClick={() => setActive('company')}>
              Edit company details
            </button>
          </div>
        </>
      );
      break;
    case 'company':
      content = <CompanyDetailsForm key="company" navigate={navigate} onSaved={companySaved} />;
      break;
    case 'preferences':
      content = <PreferencesPanel onUpdated={props.onPreferencesSaved} />;
      break;
    case 'appearance':
      content = (
        <>
          <p>Choose the theme for this device. Changes apply immediately.</p>
          <div className="theme-choices" role="group" aria-label="Color theme">
            {(['light', 'dark'] as const).map((choice) => (
              <button
                key={choice}
                type="button"
                className={theme === choice ? 'theme-choice selected' : 'theme-choice'}
                aria-pressed={theme === choice}
                onClick={() => setTheme(choice)}
              >
                <span className={`theme-preview ${choice}`} aria-hidden="true">
                  <span />
                  <span />
                </span>
                <b>{choice === 'light' ? 'Light' : 'Dark'}</b>
                <small>{theme === choice ? 'Selected' : 'Choose theme'}</small>
              </button>
            ))}
          </div>
        </>
      );
      break;
    case 'backup':
      content = <BackupPanel data={props.data} records={props.records} onRestored={props.onCompanySaved} />;
      break;
    case 'guide':
      content = (
        <>
          <UserGuide navigate={navigate} openProfile={() => setActive('profile')} startTour={startTour} />
          {props.children}
        </>
      );
      break;
    case 'errors':
      content = (
        <div className="settings-error-preview">
          <p>Preview the recovery screen shown when part of the workspace cannot open.</p>
          <RecoveryScreen preview overview={() => navigate('Overview')} retry={() => setPreviewNotice(PREVIEW_REFRESHED)} />
          {previewNotice && (
            <p className="notice" role="status">
              {previewNotice}
            </p>
          )}
        </div>
      );
      break;
  }

  return (
    <div className="workspace-settings">
      <aside className="settings-index" aria-label="Settings sections">
        <label htmlFor="settings-search">Find a section</label>
        <div className="settings-search">
          <Search size={15} aria-hidden="true" />
          <input
            id="settings-search"
            type="search"
            placeholder="e.g. theme"
            value={settingsSearch}
            onChange={(event) => setSettingsSearch(event.target.value)}
          />
        </div>
        <nav aria-label="Settings navigation">
          {matches.map(({ id, label, icon: SectionIcon }) => (
            <button key={id} type="button" aria-current={id === section.id ? 'true' : undefined} onClick={() => choose(id)}>
              <SectionIcon size={17} />
              <span>{label}</span>
              <ChevronRight size={13} />
            </button>
          ))}
        </nav>
        {matches.length === 0 && <p role="status">No matching sections.</p>}
      </aside>
      <section className="settings-surface" aria-labelledby="settings-section-title">
        <h2 id="settings-section-title" tabIndex={-1} ref={heading}>
          <Icon size={21} />
          {section.label}
        </h2>
        {content}
        <div hidden={!accountSection}>
          <AccountUpdatesPanel section={section.id === 'updates' ? 'updates' : 'account'} />
        </div>
      </section>
    </div>
  );
}
