// The user guide: ten searchable topics with numbered instructions, each with a button that opens
// the page it describes, and the button that starts the guided tour. It sends no command; the
// sample image picked here is never saved.

import { ArrowRight, BookOpen, ChevronDown, Sparkles } from 'lucide-react';
import { useMemo, useState } from 'react';
import { ImagePicker } from '../../components/ImagePicker';
import { TOUR_LAUNCHERS } from './tourSteps';
import { matchingTopics } from './guideTopics';

type Props = { navigate: (page: string) => void; openProfile: () => void; startTour: () => void };

export function UserGuide({ navigate, openProfile, startTour }: Props) {
  const [search, setSearch] = useState('');
  const [sampleImage, setSampleImage] = useState('');
  const topics = useMemo(() => matchingTopics(search), [search]);

  return (
    <div className="software-guide">
      <div className="guide-hero-banner">
        <Sparkles size={22} color="var(--accent)" />
        <div>
          <strong>Corvane Quillon Interactive Software Guide</strong>
          <p>Step-by-step instructions for invoicing, inventory, supplier bills, payment reminders, and database backup.</p>
        </div>
      </div>
      <button id={TOUR_LAUNCHERS.guide} type="button" className="primary button guide-start" onClick={startTour}>
        Start guided tour <ArrowRight size={16} />
      </button>
      <label className="guide-search">
        <span className="field-label-text">Search topics, features & instructions</span>
        <input
          type="search"
          placeholder="Search for 'backup', 'thermal', 'supplier', 'invoice', or 'stock'…"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </label>
      {topics.map((topic) => (
        <details key={topic.title}>
          <summary>
            <BookOpen size={16} color="var(--accent)" />
            <span>{topic.title}</span>
            <span className="badge">{topic.badge}</span>
            <ChevronDown size={15} color="var(--muted)" />
          </summary>
          <ol>
            {topic.steps.map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
          {topic.screenshot && (
            <figure>
              <img src={`/guide/${topic.screenshot}.jpg`} loading="lazy" alt={`${topic.page} screen preview`} style={{ maxWidth: '100%' }} />
            </figure>
          )}
          {topic.page === 'Products & services' && (
            <div className="guide-sample">
              <strong>Try photo upload preview</strong>
              <p>Test image rendering for your catalog items (JPG, PNG, WebP up to 10 MB):</p>
              <ImagePicker value={sampleImage} name="Sample item" onChange={setSampleImage} />
            </div>
          )}
          <div className="guide-open">
            <button type="button" className="secondary button" onClick={() => (topic.page === 'Settings' ? openProfile() : navigate(topic.page))}>
              Open {topic.page} <ArrowRight size={13} />
            </button>
          </div>
        </details>
      ))}
      {topics.length === 0 && (
        <p role="status" className="guide-empty">
          No matching topics found for "{search}". Try searching for invoice, stock, bill, or backup.
        </p>
      )}
    </div>
  );
}
