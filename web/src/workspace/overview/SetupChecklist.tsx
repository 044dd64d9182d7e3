// First-time setup: six steps, each opening its page; five are counted, the last (Settings) never
// completes. Shown on the Overview and in the guide section of Settings.

import { ArrowRight, Check } from 'lucide-react';
import { memo, useMemo } from 'react';
import type { SetupChecklistProps } from '../shell/pageProps';
import { SETUP_STEPS, setupDone } from './dashboard';

export const SetupChecklist = memo(function SetupChecklist({ records, data, onNavigate }: SetupChecklistProps) {
  const done = useMemo(() => setupDone(records, data), [records, data]);
  const complete = SETUP_STEPS.filter((step, i) => step.counted && done[i]).length;
  return (
    <section className="getting-started">
      <span className="eyebrow">FIRST TIME GUIDE & SETUP</span>
      <h2>Your workspace, ready for business</h2>
      <p>{complete} of 5 core setup steps complete · Click any step to get started</p>
      <div className="setup-steps">
        {SETUP_STEPS.map((step, i) => (
          <button key={step.name} type="button" title={`Open ${step.name}`} onClick={() => onNavigate(step.name)}>
            <span className={done[i] ? 'step-number complete' : 'step-number'}>
              {done[i] ? <Check size={15} /> : step.counted ? i + 1 : '?'}
            </span>
            <span>
              <strong>{step.name}</strong>
              <small>{step.description}</small>
            </span>
            <ArrowRight size={14} />
          </button>
        ))}
      </div>
    </section>
  );
});
