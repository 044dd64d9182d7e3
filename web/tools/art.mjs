// Our own brand drawings as SVG text: the wordmark, the letter mark, the product symbol and the
// logo. Shapes are built from plain geometry so every path stays non-overlapping under even-odd.

const f = (n) => Number(n.toFixed(2));
const poly = (points) => 'M' + points.map(([x, y]) => `${f(x)} ${f(y)}`).join(' L') + ' Z';

function ellipse(cx, cy, rx, ry) {
  return `M${f(cx - rx)} ${f(cy)} A${f(rx)} ${f(ry)} 0 1 0 ${f(cx + rx)} ${f(cy)} A${f(rx)} ${f(ry)} 0 1 0 ${f(cx - rx)} ${f(cy)} Z`;
}

const H = 30; // cap height
const W = 17; // letter width
const S = 5; // stroke

function letterC(x, y) {
  const cx = x + W / 2, cy = y + H / 2;
  const at = (rx, ry, deg) => [cx + rx * Math.cos((deg * Math.PI) / 180), cy - ry * Math.sin((deg * Math.PI) / 180)];
  const [o1x, o1y] = at(W / 2, H / 2, 42), [o2x, o2y] = at(W / 2, H / 2, 318);
  const [i1x, i1y] = at(W / 2 - S, H / 2 - S, 42), [i2x, i2y] = at(W / 2 - S, H / 2 - S, 318);
  return `M${f(o1x)} ${f(o1y)} A${W / 2} ${H / 2} 0 1 0 ${f(o2x)} ${f(o2y)} L${f(i2x)} ${f(i2y)} A${W / 2 - S} ${H / 2 - S} 0 1 1 ${f(i1x)} ${f(i1y)} Z`;
}

function letterO(x, y) {
  return ellipse(x + W / 2, y + H / 2, W / 2, H / 2) + ' ' + ellipse(x + W / 2, y + H / 2, W / 2 - S, H / 2 - S);
}

function letterR(x, y) {
  const bowlBottom = y + 17;
  const cx = x + 9;
  const ry = (bowlBottom - y) / 2;
  const rx = W - 9 - 1;
  const bar = poly([[x, y], [x + S, y], [x + S, y + H], [x, y + H]]);
  // Top and middle arms with the bowl between them, one outline with one counter.
  const bowl =
    `M${x + S} ${y} L${cx} ${y} A${rx} ${ry} 0 0 1 ${cx} ${bowlBottom} L${x + S} ${bowlBottom} L${x + S} ${bowlBottom - S} L${cx} ${bowlBottom - S} ` +
    `A${rx - S} ${ry - S} 0 0 0 ${cx} ${y + S} L${x + S} ${y + S} Z`;
  const leg = poly([[cx - 3, bowlBottom], [cx + 2.5, bowlBottom], [x + W, y + H], [x + W - 5.8, y + H]]);
  return [bar, bowl, leg].join(' ');
}

const letterV = (x, y) => poly([[x, y], [x + 5.4, y], [x + 8.5, y + 21], [x + 11.6, y], [x + W, y], [x + 11, y + H], [x + 6, y + H]]);

function letterA(x, y) {
  const outer = poly([[x, y + H], [x + 6, y], [x + 11, y], [x + W, y + H], [x + 11.8, y + H], [x + 10.7, y + 24], [x + 6.3, y + 24], [x + 5.2, y + H]]);
  const counter = poly([[x + 7.2, y + 19], [x + 8.5, y + 10], [x + 9.8, y + 19]]);
  return outer + ' ' + counter;
}

const letterN = (x, y) =>
  poly([[x, y + H], [x, y], [x + 5, y], [x + 12, y + 18], [x + 12, y], [x + W, y], [x + W, y + H], [x + 12, y + H], [x + 5, y + 12], [x + 5, y + H]]);

const letterE = (x, y) =>
  poly([[x, y], [x + 15, y], [x + 15, y + 5], [x + 5, y + 5], [x + 5, y + 12.5], [x + 13, y + 12.5], [x + 13, y + 17.5], [x + 5, y + 17.5], [x + 5, y + 25], [x + 15, y + 25], [x + 15, y + H], [x, y + H]]);

export function wordmarkPath(ox = 0, oy = 0) {
  const letters = [letterC, letterO, letterR, letterV, letterA, letterN, letterE];
  const parts = letters.map((draw, i) => draw(ox + 4 + i * 20, oy + 8));
  // A quill stroke under the name.
  parts.push(`M${ox + 6} ${oy + 54} Q${ox + 70} ${oy + 44} ${ox + 139} ${oy + 46} Q${ox + 72} ${oy + 49.5} ${ox + 6} ${oy + 56.5} Z`);
  return parts.join(' ');
}

export function wordmarkSvg() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="145" height="67" viewBox="0 0 145 67"><path fill="currentColor" fill-rule="evenodd" d="${wordmarkPath()}"/></svg>\n`;
}

export function brandMarkPath() {
  const ring = ellipse(58, 56, 48, 48) + ' ' + ellipse(58, 56, 32, 32);
  // The quill tail leaves the ring at the lower right; its slit is a hole of its own.
  const tail = poly([[87.5, 97], [98, 86.5], [118, 117], [116.5, 118.5]]);
  const nib = poly([[52, 40], [66, 40], [72, 56], [59, 76], [46, 56]]);
  const slit = poly([[58, 46], [60, 46], [60, 62], [58, 62]]);
  return [ring, tail, nib, slit].join(' ');
}

export function brandMarkSvg() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="121" height="120" viewBox="0 0 121 120"><path fill="currentColor" fill-rule="evenodd" d="${brandMarkPath()}"/></svg>\n`;
}

function hexagon(cx, cy, r) {
  const points = [];
  for (let i = 0; i < 6; i += 1) {
    const a = ((60 * i - 90) * Math.PI) / 180;
    points.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return poly(points);
}

function symbolBody() {
  const c = 627;
  const receipt =
    'M470 330 L784 330 Q800 330 800 346 L800 850 L774 826 L748 850 L722 826 L696 850 L670 826 L644 850 L618 826 L592 850 L566 826 L540 850 L514 826 L488 850 L454 826 L454 346 Q454 330 470 330 Z';
  return `
  <defs>
    <linearGradient id="frame" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#58b4ff"/><stop offset="0.55" stop-color="#5d7cf2"/><stop offset="1" stop-color="#9a5cf0"/>
    </linearGradient>
    <linearGradient id="core" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#1d2c4d"/><stop offset="1" stop-color="#0c1426"/>
    </linearGradient>
    <linearGradient id="paper" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#d9e8fb"/>
    </linearGradient>
    <radialGradient id="coin" cx="0.38" cy="0.32" r="0.75">
      <stop offset="0" stop-color="#fff1b8"/><stop offset="0.45" stop-color="#f6c445"/><stop offset="1" stop-color="#c98a17"/>
    </radialGradient>
  </defs>
  <path d="${hexagon(c, c, 600)}" fill="none" stroke="url(#frame)" stroke-width="22" stroke-linejoin="round" opacity="0.45"/>
  <path d="${hexagon(c, c, 548)}" fill="none" stroke="url(#frame)" stroke-width="30" stroke-linejoin="round" opacity="0.75"/>
  <path d="${hexagon(c, c, 490)}" fill="url(#frame)" stroke="url(#frame)" stroke-width="20" stroke-linejoin="round"/>
  <path d="${hexagon(c, c, 452)}" fill="url(#core)" stroke="#0a1120" stroke-width="6" stroke-linejoin="round"/>
  <path d="${receipt}" fill="url(#paper)"/>
  <rect x="504" y="398" width="180" height="24" rx="12" fill="#2f4d78"/>
  <rect x="504" y="462" width="246" height="16" rx="8" fill="#9db3cf"/>
  <rect x="504" y="512" width="210" height="16" rx="8" fill="#9db3cf"/>
  <rect x="504" y="562" width="228" height="16" rx="8" fill="#9db3cf"/>
  <rect x="504" y="640" width="120" height="22" rx="11" fill="#5d7cf2"/>
  <circle cx="770" cy="760" r="132" fill="#0b1222" opacity="0.35"/>
  <circle cx="760" cy="748" r="128" fill="url(#coin)" stroke="#a86f0f" stroke-width="8"/>
  <circle cx="760" cy="748" r="92" fill="none" stroke="#fff3c4" stroke-width="10" opacity="0.8"/>
  <path d="M790 702 A56 56 0 1 0 790 794" fill="none" stroke="#a86f0f" stroke-width="22" stroke-linecap="round"/>`;
}

export function symbolSvg() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1254" height="1254" viewBox="0 0 1254 1254">${symbolBody()}</svg>\n`;
}

export function logoSvg() {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1254" height="1254" viewBox="0 0 1254 1254">
  <rect x="40" y="40" width="1174" height="1174" rx="220" fill="#121a2a"/>
  <g transform="translate(267 150) scale(0.575)">${symbolBody()}</g>
  <g transform="translate(192 880) scale(6)"><path fill="#f5f8ff" fill-rule="evenodd" d="${wordmarkPath()}"/></g>
</svg>\n`;
}
