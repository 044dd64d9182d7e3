// Timing helpers installed in the page before its own script runs (window.__bench), and the
// shared steps of the scenarios. Times are taken inside the page, from just before the user's
// action until the frame after the answer has been drawn.

export function installBenchHelpers() {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  // Resolves once the test holds, looking again after every change of the page.
  const until = (test, timeout = 120_000) =>
    new Promise((resolve, reject) => {
      if (test()) return resolve();
      const observer = new MutationObserver(() => {
        if (!test()) return;
        observer.disconnect();
        clearTimeout(timer);
        resolve();
      });
      const timer = setTimeout(() => {
        observer.disconnect();
        reject(new Error('the page did not get there in time'));
      }, timeout);
      observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    });
  // Types into a field as the keyboard would, so the page's own input handling runs.
  const type = (field, text) => {
    const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const loaded = () => {
    const status = document.querySelector('.home-notifications-status');
    return !!status && status.textContent !== 'Workspace preview';
  };
  const navButton = (page) => document.querySelector(`nav[aria-label="Main navigation"] button[aria-label="${page}"]`);
  const heading = () => document.querySelector('.page-title h1')?.textContent ?? '';
  // What changes when a list is drawn again: its row count and its first row.
  const listSignature = () => {
    const table = document.querySelector('.content table');
    if (!table) return '';
    const first = table.querySelector('tbody tr[aria-rowindex], tbody tr:not(.virtual-spacer)');
    return `${table.getAttribute('aria-rowcount') ?? table.tBodies[0]?.rows.length}|${first?.textContent ?? ''}`;
  };
  window.__bench = { frame, until, type, loaded, navButton, heading, listSignature };
}

// Opens the workspace and waits until its data is drawn.
export async function openWorkspace(bench) {
  if (!bench.page.url().startsWith(bench.url.split('?')[0])) await bench.page.goto(bench.url);
  await bench.page.evaluate(() => window.__bench.until(window.__bench.loaded));
}

// Shows a page through the sidebar without timing it.
export async function showPage(bench, page) {
  await openWorkspace(bench);
  await bench.page.evaluate((name) => {
    window.__bench.navButton(name).click();
    return window.__bench.until(() => document.querySelector('.breadcrumbs .current')?.textContent === name);
  }, page);
}

// Times a sidebar click until the page is drawn (`ready`, a CSS selector of an element the page
// draws with its content); null when the page draws no such element in this build.
export async function timeSwitch(bench, from, to, ready) {
  await showPage(bench, from);
  return bench.page.evaluate(
    async ([name, selector]) => {
      const { until, frame, navButton } = window.__bench;
      const begun = performance.now();
      navButton(name).click();
      await until(() => document.querySelector('.breadcrumbs .current')?.textContent === name);
      await frame();
      const took = performance.now() - begun;
      return document.querySelector(selector) ? took : null;
    },
    [to, ready],
  );
}

// Times one keystroke in a page's search field until its list is drawn again; null when the
// page has no such field in this build.
export async function timeSearchKeystroke(bench, page, label, key) {
  await showPage(bench, page);
  return bench.page.evaluate(
    async ([fieldLabel, text]) => {
      const { until, frame, type, listSignature } = window.__bench;
      const field = document.querySelector(`input[aria-label="${fieldLabel}"]`);
      if (!field) return null;
      const before = listSignature();
      const begun = performance.now();
      type(field, text);
      await until(() => listSignature() !== before);
      await frame();
      return performance.now() - begun;
    },
    [label, key],
  );
}

// Times a change of a select (by its accessible label) until the list is drawn again; null when
// the page has no such select in this build.
export async function timeSelect(bench, label, value) {
  return bench.page.evaluate(
    async ([selectLabel, chosen]) => {
      const { until, frame, listSignature } = window.__bench;
      const select = document.querySelector(`select[aria-label="${selectLabel}"]`);
      if (!select) return null;
      const before = listSignature();
      const begun = performance.now();
      select.value = chosen;
      select.dispatchEvent(new Event('change', { bubbles: true }));
      await until(() => listSignature() !== before);
      await frame();
      return performance.now() - begun;
    },
    [label, value],
  );
}
