// Window dragging for the frameless window: a left-button press on a drag area starts the window
// system's move loop, unless it lands on something the user means to operate.

const INTERACTIVE = 'button, input, select, textarea, a, [role="button"]';

export function pressStartsDrag(event: { button: number; target: EventTarget | null }): boolean {
  if (event.button !== 0) return false;
  const target = event.target;
  return !(target instanceof Element && target.closest(INTERACTIVE));
}
