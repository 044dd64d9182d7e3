// Guards the page content: a failure while drawing it shows the recovery screen instead of a
// blank window. It keeps no record of the failure; its owner resets it by changing its key.

import { Component, type ReactNode } from 'react';
import { RecoveryScreen } from './RecoveryScreen';

type Props = { overview: () => void; children?: ReactNode };

export class WorkspaceErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  render() {
    if (this.state.failed) {
      return <RecoveryScreen overview={this.props.overview} retry={() => this.setState({ failed: false })} />;
    }
    return this.props.children;
  }
}
