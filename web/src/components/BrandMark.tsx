// The product's brand: a compact badge with the wordmark (sidebar, onboarding) or the full mark
// (loading screen). Drawing only; the wordmark image is painted by the style sheet.

const SYMBOL = '/branding/corvane-quillon-symbol.png';

export function BrandMark({ compact = false }: { compact?: boolean }) {
  if (compact) {
    return (
      <span className="quillon-sidebar-brand" role="img" aria-label="Corvane Quillon">
        <span className="quillon-sidebar-badge">
          <img src={SYMBOL} alt="" />
        </span>
        <span className="quillon-sidebar-name">
          <span className="quillon-sidebar-wordmark" />
          <small>Quillon</small>
        </span>
      </span>
    );
  }
  return (
    <span className="corvane-brand">
      <img src={SYMBOL} alt="" />
      <span className="corvane-wordmark">
        CORVANE <b>QUILLON</b>
        <small>QUILLON</small>
      </span>
    </span>
  );
}
