// The guided tour: a modal dialog over the whole window that outlines one element of the step's
// page and explains it in a small card. The outline follows its element through resizes and any
// scrolling; Escape ends the tour exactly like "Exit tour".

import { MousePointer2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { GuidedTourProps } from '../shell/pageProps';
import { tourSteps } from './tourSteps';


type Rect = { left: number; top: number; width: number; height: number };

function measure(element: Element): Rect {
  const { left, top, width, height } = element.getBoundingClientRect();
  return { left, top, width, height };
}

export function GuidedTour({ index, move, close }: GuidedTourProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const primary = useRef<HTMLButtonElement>(null);
  const [rect, setRect] = useState<Rect | null>(null);
  const step = tourSteps[index] ?? tourSteps[0];
  const last = index === tourSteps.length - 1;

  useEffect(() => {
    const element = dialog.current;
    if (!element) return;
    if (!element.open) element.showModal();
    return () => {
      if (element.open) element.close();
    };
  }, []);

  useEffect(() => {
    const target = document.querySelector(step.selector);
    if (!target) {
      setRect(null);
      return;
    }
    target.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'instant' });
    const update = () => setRect(measure(target));
    update();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(update);
    observer?.observe(target);
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
    };
  }, [step]);

  // The primary button has the focus on every step, the first included.
  useEffect(() => {
    primary.current?.focus();
  }, [index]);

  const cardOnTop = rect !== null && rect.top > window.innerHeight / 2;

  return (
    <dialog
      ref={dialog}
      className="quillon-tour"
      aria-labelledby="quillon-tour-title"
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      {rect && (
        <div
          className="quillon-tour-target"
          aria-hidden="true"
          style={{ left: rect.left - 3, top: rect.top - 3, width: rect.width + 6, height: rect.height + 6 }}
        >
          <MousePointer2 size={28} />
        </div>
      )}
      <div className={cardOnTop ? 'quillon-tour-card top' : 'quillon-tour-card'}>
        <div aria-live="polite" aria-atomic="true">
          <small>
            Step {index + 1} of {tourSteps.length}
          </small>
          <h2 id="quillon-tour-title">{step.title}</h2>
          <p>{step.text}</p>
        </div>
        <footer>
          <button type="button" className="text-button" onClick={close}>
            Exit tour
          </button>
          <button type="button" className="secondary button" disabled={index === 0} onClick={() => move(index - 1)}>
            Back
          </button>
          <button ref={primary} type="button" className="primary button" onClick={() => (last ? close() : move(index + 1))}>
            {last ? 'Finish' : 'Next'}
          </button>
        </footer>
      </div>
    </dialog>
  );
}
