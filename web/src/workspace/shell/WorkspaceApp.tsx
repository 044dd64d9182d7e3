// The signed-in workspace: the frame around every page (sidebar, header with its window chrome,
// notifications, the page inside an error guard, the notice, the footer) over the shared state of
// useWorkspace. There is no router: the page shown is workspace state.

import {
  BookOpen,
  ChartNoAxesCombined,
  ChevronRight,
  Files,
  LayoutDashboard,
  LogOut,
  Moon,
  MousePointer2,
  Plus,
  Receipt,
  RefreshCw,
  Settings,
  Sun,
  Users,
  Wallet,
  type LucideIcon,
} from 'lucide-react';
import { useState } from 'react';
import { useAccount } from '../../account/context';
import { AccountAvatar } from '../../components/AccountAvatar';
import { BrandMark } from '../../components/BrandMark';
import { WorkspaceErrorBoundary } from '../../components/WorkspaceErrorBoundary';
import { WorkspaceToast } from '../../components/WorkspaceToast';
import { WorkspaceChrome } from '../chrome/WorkspaceChrome';
import { WorkspaceDialog } from '../dialogs/WorkspaceDialog';
import { OverdueNotifications } from './OverdueNotifications';
import { PageContent } from './PageContent';
import { GuidedTour } from '../guide/GuidedTour';
import { tourSteps } from '../guide/tourSteps';
import { useWorkspace, type TourPage, type Workspace } from './useWorkspace';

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

export const PREVIEW_NOTICE = 'Design preview · Open the desktop app to create invoices, record payments, and save expenses.';

// Each tour step shows its own page.
const tourPage: TourPage = (index) => tourSteps[index]?.page;

export function WorkspaceApp() {
  const { account, error } = useAccount();
  const workspace = useWorkspace(account.canWrite, tourPage);
  const { state } = workspace;
  // A failed sign-out shows the account's own message as the warning.
  const [signOutFailed, setSignOutFailed] = useState(false);
  return (
    <div className={state.currentPage === 'Overview' ? 'app quillon-home' : 'app'}>
      <Sidebar workspace={workspace} />
      {state.tourStep !== null && <GuidedTour index={state.tourStep} move={workspace.operations.moveTour} close={workspace.operations.closeTour} />}
      <main className="main">
        <Header workspace={workspace} signedOut={(ok) => setSignOutFailed(!ok)} />
        <Content workspace={workspace} accountError={signOutFailed ? error : ''} clearAccountError={() => setSignOutFailed(false)} />
        <footer className="footer">
          <span>CORVANE QUILLON · DESKTOP EDITION</span>
          <span>STORED ON THIS DEVICE</span>
        </footer>
      </main>
      <WorkspaceDialog
        dialog={state.dialog}
        setDialog={workspace.setters.setDialog}
        saving={state.saving}
        imageBusy={state.imageBusy}
        setImageBusy={workspace.setters.setImageBusy}
        pageCanWrite={workspace.derived.pageCanWrite}
        errorText={state.errorText}
        setErrorText={workspace.setters.setErrorText}
        submitMutation={workspace.operations.submitMutation}
        snapshot={state.snapshot}
        records={state.records}
      />
    </div>
  );
}

function Sidebar({ workspace }: { workspace: Workspace }) {
  const { account } = useAccount();
  const { state, operations } = workspace;
  const name = state.businessDisplayName;
  return (
    <aside className="sidebar">
      <a
        className="brand"
        href="#overview"
        onClick={(event) => {
          event.preventDefault();
          operations.navigate('Overview');
        }}
      >
        <BrandMark compact />
      </a>
      <div className="workspace">
        {state.workspaceImage ? (
          <img className="avatar workspace-photo" src={state.workspaceImage} alt="" />
        ) : (
          <span className="avatar">{Array.from(name)[0] ?? ''}</span>
        )}
        <div>
          <strong>{name}</strong>
          <small>Business workspace</small>
        </div>
      </div>
      <p className="nav-label">WORKSPACE</p>
      <nav className="nav" aria-label="Main navigation">
        {navPages.map(({ page, icon: Icon, group }) => {
          const active = state.currentPage === page;
          return (
            <div key={page} className="nav-item">
              {group && <p className="nav-group-title">{group}</p>}
              <button
                type="button"
                aria-label={page}
                className={active ? 'active' : undefined}
                aria-current={active ? 'page' : undefined}
                onClick={() => operations.navigate(page)}
              >
                <Icon size={18} />
                <span>{page}</span>
                {active && <ChevronRight size={14} />}
              </button>
            </div>
          );
        })}
      </nav>
      <div className="sidebar-bottom">
        <button type="button" className="profile" onClick={() => workspace.openSettings('profile')}>
          <AccountAvatar user={account.user} />
          <span>
            <strong>Workspace settings</strong>
            <small>Personalize your business</small>
          </span>
          <Settings size={16} />
        </button>
      </div>
    </aside>
  );
}

function Header({ workspace, signedOut }: { workspace: Workspace; signedOut: (ok: boolean) => void }) {
  const { account, busy, run } = useAccount();
  const { desktop, state, setters, derived, operations } = workspace;
  return (
    <header className={desktop ? 'workspace-header has-window-controls' : 'workspace-header'}>
      <div className="breadcrumbs">
        <span>Workspace </span>
        <span aria-hidden="true">/</span>
        <strong className="current">{state.currentPage}</strong>
      </div>
      <div className="header-right">
        <div className="workspace-theme-switch" role="group" aria-label="Appearance">
          <button type="button" aria-label="Light theme" title="Light theme" aria-pressed={state.theme === 'light'} onClick={() => setters.setTheme('light')}>
            <Sun size={13} /> <span>Light</span>
          </button>
          <button type="button" aria-label="Dark theme" title="Dark theme" aria-pressed={state.theme === 'dark'} onClick={() => setters.setTheme('dark')}>
            <Moon size={13} /> <span>Dark</span>
          </button>
        </div>
        <button
          type="button"
          id="quillon-header-tour"
          className="header-guide"
          aria-label="Start guided tour"
          title="Start guided tour"
          onClick={() => operations.startTour('quillon-header-tour')}
        >
          <MousePointer2 size={15} /> <span>Tour</span>
        </button>
        <button
          type="button"
          className="header-guide"
          aria-label="Open first-time guide"
          title="Open first-time guide"
          onClick={() => workspace.openSettings('guide')}
        >
          <BookOpen size={15} /> <span>Guide</span>
        </button>
        <AccountAvatar user={account.user} />
        {desktop && account.user && (
          <button
            type="button"
            className="header-signout"
            aria-label="Sign out"
            title="Sign out"
            disabled={busy}
            onClick={() => void run('logout', {}).then(signedOut)}
          >
            <LogOut size={15} /> <span>Sign out</span>
          </button>
        )}
      </div>
      <WorkspaceChrome
        desktop={desktop}
        canWrite={derived.pageCanWrite}
        onOverview={() => operations.navigate('Overview')}
        onNavigate={operations.navigate}
        onGuide={() => workspace.openSettings('guide')}
        onNewCustomer={workspace.openNewCustomer}
        onInvoice={operations.startNewInvoice}
        onExpense={workspace.openNewExpense}
        onError={setters.setErrorText}
      />
    </header>
  );
}

const TITLE_ACTIONS: Record<string, string> = {
  Overview: 'New invoice',
  Invoices: 'New invoice',
  Customers: 'New customer',
  Expenses: 'Record expense',
};

function PageTitle({ workspace }: { workspace: Workspace }) {
  const { state, derived, operations } = workspace;
  const page = state.currentPage;
  const overview = page === 'Overview';
  const action = TITLE_ACTIONS[page];
  function runAction() {
    if (page === 'Customers') workspace.openNewCustomer();
    else if (page === 'Expenses') workspace.openNewExpense();
    else operations.startNewInvoice();
  }
  return (
    <div className="page-title">
      <div>
        <span className="eyebrow">
          {state.businessDisplayName} · {overview ? 'YOUR BUSINESS TODAY' : 'FINANCIAL WORKSPACE'}
        </span>
        <h1>{overview ? 'Your business at a glance' : page === 'Settings' ? 'Workspace settings' : page}</h1>
        <p>{overview ? 'A clear view of your invoices, expenses, and money moving.' : 'Keep the details organized. Keep your business moving.'}</p>
      </div>
      {action && (
        <button type="button" className="primary button" disabled={!derived.pageCanWrite} onClick={runAction}>
          <Plus size={16} /> {action}
        </button>
      )}
    </div>
  );
}

type ContentProps = { workspace: Workspace; accountError: string; clearAccountError: () => void };

function Content({ workspace, accountError, clearAccountError }: ContentProps) {
  const { desktop, state, setters, derived, operations } = workspace;
  const warning = state.errorText || accountError;
  const notice = warning || state.noticeText;
  return (
    <div className="content">
      <OverdueNotifications
        count={derived.overdueCount}
        loaded={state.loaded}
        open={() => {
          operations.navigate('Invoices');
          setters.setStatusFilter('Overdue');
        }}
      />
      <WorkspaceErrorBoundary key={`${state.currentPage}:${state.recoveryCount}`} overview={workspace.recover}>
        <PageTitle workspace={workspace} />
        {!desktop && <p className="notice">{PREVIEW_NOTICE}</p>}
        <PageContent workspace={workspace} />
      </WorkspaceErrorBoundary>
      {/* The workspace dialog and the record editor show the warning inside themselves. */}
      {state.dialog === null && !state.recordEditorOpen && notice && (
        <WorkspaceToast
          message={notice}
          warning={warning !== ''}
          dismiss={() => {
            setters.setErrorText('');
            setters.setNoticeText('');
            clearAccountError();
          }}
        />
      )}
    </div>
  );
}
