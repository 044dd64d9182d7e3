import { fireEvent, render, screen } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { GuidedTour } from '../../src/workspace/guide/GuidedTour';
import { installDialogElement } from '../dialogs/host';

beforeAll(installDialogElement);

function pageWith(top: number) {
  const title = document.createElement('div');
  title.className = 'page-title';
  title.innerHTML = '<h1>Your business at a glance</h1>';
  document.body.append(title);
  const heading = title.querySelector('h1')!;
  heading.getBoundingClientRect = () => ({ left: 100, top, width: 200, height: 40, right: 300, bottom: top + 40, x: 100, y: top, toJSON: () => ({}) });
  heading.scrollIntoView = vi.fn();
  return title;
}

describe('GuidedTour', () => {
  it.each([
    [100, false],
    [700, true],
  ])('a target whose top is at %i px puts the card on top: %s', (top, onTop) => {
    window.innerHeight = 960;
    const title = pageWith(top);
    render(<GuidedTour index={0} move={vi.fn()} close={vi.fn()} />);
    const box = document.querySelector<HTMLElement>('.quillon-tour-target')!;
    expect([box.style.left, box.style.top, box.style.width, box.style.height]).toEqual(['97px', `${top - 3}px`, '206px', '46px']);
    expect(document.querySelector('.quillon-tour-card')!.classList.contains('top')).toBe(onTop);
    title.remove();
  });

  it('without its element the step draws no outline and keeps the card at the bottom', () => {
    render(<GuidedTour index={1} move={vi.fn()} close={vi.fn()} />);
    expect(document.querySelector('.quillon-tour-target')).toBeNull();
    expect(document.querySelector('.quillon-tour-card.top')).toBeNull();
  });

  it.each([
    [0, 'Step 1 of 6', 'Next', true],
    [5, 'Step 6 of 6', 'Finish', false],
  ])('step %i reads %j with %j', (index, line, primary, backDisabled) => {
    const move = vi.fn();
    const close = vi.fn();
    render(<GuidedTour index={index} move={move} close={close} />);
    expect(screen.getByText(line)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Back' })).toHaveProperty('disabled', backDisabled);
    fireEvent.click(screen.getByRole('button', { name: primary }));
    if (primary === 'Next') expect(move).toHaveBeenCalledWith(1);
    else expect(close).toHaveBeenCalled();
  });

  it('Escape (the dialog’s cancel) ends the tour like Exit tour and leaves the dialog to its owner', () => {
    const close = vi.fn();
    render(<GuidedTour index={2} move={vi.fn()} close={close} />);
    const cancel = new Event('cancel', { cancelable: true });
    document.querySelector('dialog')!.dispatchEvent(cancel);
    expect(cancel.defaultPrevented).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Exit tour', hidden: true }));
    expect(close).toHaveBeenCalledTimes(2);
  });
});
