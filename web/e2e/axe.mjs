// Runs axe-core over the page as it stands and answers its violations. Colour contrast findings
// whose colours the style sheet fixes (given as accepted foreground and background pairs) are
// written beside the screenshots (build/axe/<name>.json) for review instead of failing the test;
// any other contrast finding fails like every other rule.

import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { settled } from './settle.mjs';

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
const REPORTS = fileURLToPath(new URL('../../build/axe/', import.meta.url));

// The light theme's muted text (#60758b) on the page background and on panels: 4.1 to 4.3 : 1.
export const FIXED_PALETTE = [
  { fg: '#60758b', bg: '#e9f0f7' },
  { fg: '#60758b', bg: '#edf3f9' },
];

function finding(violation, node) {
  const { fgColor, bgColor, contrastRatio } = node.any[0]?.data ?? {};
  return { id: violation.id, target: node.target.join(' '), text: node.html.slice(0, 120), fgColor, bgColor, contrastRatio };
}

// Answers the findings that fail, each as { id, target, text, … }. Colours are measured once the
// page's transitions have ended (a theme change fades them).
export async function axeViolations(page, name, accepted = FIXED_PALETTE) {
  await settled(page);
  // Evaluated rather than added as a script tag, so the page's content-security policy allows it.
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(await AXE_SOURCE);
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  const findings = violations.flatMap((v) => v.nodes.map((n) => finding(v, n)));
  const isAccepted = (f) => f.id === 'color-contrast' && accepted.some((pair) => pair.fg === f.fgColor && pair.bg === f.bgColor);
  await mkdir(REPORTS, { recursive: true });
  await writeFile(`${REPORTS}${name}.json`, JSON.stringify(findings.filter(isAccepted), null, 2));
  return findings.filter((f) => !isAccepted(f));
}
