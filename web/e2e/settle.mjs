// Waiting for the page to stand still before a picture or a contrast measurement: a theme change
// or a resize starts colour and position transitions, and what is read halfway is neither look.

// Resolves once no animation or transition that ends by itself is still running. Ones that
// repeat for ever (a pulse, a spinner) never end and are left out.
export async function settled(page) {
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((animation) => animation.playState !== 'running' || animation.effect?.getComputedTiming().endTime === Infinity),
  );
}
