// The signed-in workspace frame: sidebar, header with theme switch, sign-out and window buttons,
// and the page area. The business pages mount inside the page area; until they are present the
// frame shows a plain placeholder panel for the chosen page.

import {
  ChartNoAxesCombined,
  Files,
  LayoutDashboard,
  LogOut,
  Moon,
  Receipt,
  RefreshCw,
  Settings,
  Sun,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { useState, type MouseEvent } from 'react';
import { useAccount } from '../../account/context';
import { AccountAvatar } from '../../components/AccountAvatar';
import { BrandMark } from '../../components/BrandMark';
import { WindowButtons } from '../../components/WindowButtons';
import { WorkspaceErrorBoundary } from '../../components/WorkspaceErrorBoundary';
import { WorkspaceToast } from '../../components/WorkspaceToast';
import { initials } from '../../components/initials';
import { isDesktop } from '../../lib/ipc';
import { readStored, STORAGE_KEYS } from '../../lib/storage';
import type { WindowAction } from '../../lib/types';
import { keepTheme, pressStartsDrag, sendWindowAction, storedTheme, type Theme } from '../../lib/window';

type NavPage = { page: string; icon: LucideIcon; group?: string };

export const navPages: readonly NavPage[] = [
  { page: 'Overview', icon: LayoutDashboard },
  { page: 'Customers', icon: Users, group: 'SALES' },
  { page: 'Products & services', icon: Files },
  { page: 'Quotations', icon: Files },
  { page: 'Recurring invoices', icon: RefreshCw },
  { page: 'Invoices', icon: Files },
  { page: 'Credit notes', icon: Receipt },
  { page: 'Payments', icon: Wallet },
  { page: 'Customer statements', icon: Receipt },
  { page: 'Suppliers', icon: Users, group: 'PURCHASES' },
  { page: 'Supplier bills', icon: Files },
  { page: 'Expenses', icon: Receipt },
  { page: 'Reports', icon: ChartNoAxesCombined, group: 'INSIGHTS' },
  { page: 'Settings', icon: Settings, group: 'MANAGE' },
];

export function WorkspaceApp() {
  const { account, run, error } = useAccount();
  const desktop = isDesktop();
  const [currentPage, setCurrentPage] = useState('Overview');
  const [theme, setTheme] = useState<Theme>(() => storedTheme());
  const [errorNotice, setErrorNotice] = useState('');
  const [recoveryCount, setRecoveryCount] = useState(0);
  const [showAccountError, setShowAccountError] = useState(false);
  const businessDisplayName = readStored(STORAGE_KEYS.business) || 'Corvane Solutions';
  const workspaceImage = readStored(STORAGE_KEYS.workspaceImage);

  function chooseTheme(next: Theme) {
    setTheme(next);
    keepTheme(next);
  }

  function windowAction(action: WindowAction) {
    sendWindowAction(action, setErrorNotice);
  }

  function headerPress(event: MouseEvent<HTMLDivElement>) {
    if (desktop && pressStartsDrag(event)) windowAction('drag');
  }

  function signOut() {
    void run('logout', {}).then((ok) => setShowAccountError(!ok));
  }

  const warning = errorNotice || (showAccountError ? error : '');

  return (
    <div className={currentPage === 'Overview' ? 'app quillon-home' : 'app'}>
      <aside className="sidebar">
        <a
          className="brand"
          href="#overview"
          onClick={(event) => {
            event.preventDefault();
            setCurrentPage('Overview');
          }}
        >
          <BrandMark compact />
        </a>
        <div className="workspace">
          <span className="avatar">
            {workspaceImage ? <img className="workspace-photo" src={workspaceImage} alt="" /> : initials(businessDisplayName)}
          </span>
          <div>
            <strong>{businessDisplayName}</strong>
            <small>{account.user?.email || 'Design preview'}</small>
          </div>
        </div>
        <p className="nav-label">WORKSPACE</p>
        <nav className="nav" aria-label="Workspace pages">
          {navPages.map(({ page, icon: Icon, group }) => (
            <div key={page} className="nav-item">
              {group && <p className="nav-group-title">{group}</p>}
              <button
                type="button"
                className={currentPage === page ? 'active' : undefined}
                aria-current={currentPage === page ? 'page' : undefined}
                onClick={() => setCurrentPage(page)}
              >
                <Icon size={16} />
                <span>{page}</span>
              </button>
            </div>
          ))}
        </nav>
        <div className="sidebar-bottom">
          <button type="button" className="profile" onClick={() => setCurrentPage('Settings')}>
            <AccountAvatar user={account.user} />
            <span>
              <strong>{account.user?.name || account.user?.email || 'Corvane'}</strong>
              <small>{account.mode === 'offline' ? 'Offline account' : 'Account settings'}</small>
            </span>
            <Settings size={14} />
          </button>
        </div>
      </aside>
      <main className="main">
        <header className={desktop ? 'workspace-header has-window-controls' : 'workspace-header'}>
          <div className="breadcrumbs">
            <span>Workspace</span>
            <span className="current">{currentPage}</span>
          </div>
          <div className="workspace-drag" onMouseDown={headerPress} />
          <div className="header-right">
            <div className="workspace-theme-switch" role="group" aria-label="Theme">
              <button type="button" aria-pressed={theme === 'light'} onClick={() => chooseTheme('light')}>
                <Sun size={13} /> <span>Light</span>
              </button>
              <button type="button" aria-pressed={theme === 'dark'} onClick={() => chooseTheme('dark')}>
                <Moon size={13} /> <span>Dark</span>
              </button>
            </div>
            <AccountAvatar user={account.user} />
            <button type="button" className="header-signout" onClick={signOut}>
              <LogOut size={13} /> <span>Sign out</span>
            </button>
          </div>
          {desktop && <WindowButtons onAction={windowAction} />}
        </header>
        <div className="content">
          <WorkspaceErrorBoundary key={recoveryCount} overview={() => {
            setCurrentPage('Overview');
            setRecoveryCount((count) => count + 1);
          }}>
            <div className="page-title">
              <div>
                <span className="eyebrow">{account.businessName || businessDisplayName}</span>
                <h1>{currentPage}</h1>
                <p>Your records stay on this computer.</p>
              </div>
            </div>
            <section className="panel">
              <div className="empty">
                <h3>{currentPage} opens here.</h3>
                <p>This page of the workspace is not available in this version yet.</p>
              </div>
            </section>
          </WorkspaceErrorBoundary>
        </div>
        <footer className="footer">
          <span>CORVANE QUILLON · DESKTOP EDITION</span>
          <span>STORED ON THIS DEVICE</span>
        </footer>
      </main>
      {warning && <WorkspaceToast message={warning} warning dismiss={() => {
            setErrorNotice('');
            setShowAccountError(false);
          }} />}
    </div>
  );
}
