// The page's entry: one React root, the account gate around the workspace.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AccountProvider } from './account/AccountProvider';
import { WorkspaceApp } from './workspace/shell/WorkspaceApp';
import './styles/index.css';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AccountProvider>
        <WorkspaceApp />
      </AccountProvider>
    </StrictMode>,
  );
}
