// The calm screen shown when part of the workspace cannot be drawn.
// It reports nothing anywhere; it only offers a way back.

export function RecoveryScreen({ preview = false, overview, retry }: { preview?: boolean; overview: () => void; retry: () => void }) {
  return (
    <section className="workspace-recovery" aria-label={preview ? 'Error preview' : 'Workspace error'}>
      <div className="recovery-symbol" aria-hidden="true">
        !
      </div>
      <small>LET’S GET YOU BACK ON TRACK</small>
      <h1>
        A small pause.
        <br />
        A fresh start.
      </h1>
      <p>We couldn’t open this part of your workspace. Try again or return to your overview.</p>
      <span className="recovery-tag">{preview ? 'Preview · Something went wrong' : 'Something went wrong'}</span>
      <div className="recovery-actions">
        <button type="button" className="primary button" onClick={overview}>
          Back to overview →
        </button>
        <button type="button" className="secondary button" onClick={retry}>
          Try again
        </button>
      </div>
    </section>
  );
}
