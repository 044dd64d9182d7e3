// quillon-bridge's serve mode hands its token to the page it serves and to nobody else. A page
// served from another port of this machine, opened in the same browser, finds the token in no
// cookie, no script and no answer, and cannot reach the data; the page itself passes the token
// on in nothing but its calls, and runs under the program's content-security policy.

import { createServer } from 'node:http';
import { expect, test, WORKSPACE_FRAME } from './fixtures.mjs';

const INTRUDER = 'Mallory Intruder';
const INTRUDER_CALL = {
  cmd: 'mutate',
  args: { mutation: { kind: 'SaveCustomer', customer: { id: '', name: INTRUDER, email: '', address: '' } } },
};

// What a page on another port tries: the bridge script run as one of its own scripts with its
// calls watched, every answer it can read (with the browser's cookies), and the two calls of the
// command bridge it can send without reading the answer. It reports what it saw to its own server.
function otherPage(target) {
  return `<!doctype html><html><head><title>Another page</title></head><body><script>
(async () => {
  const target = ${JSON.stringify(target)};
  const seen = [];
  const realFetch = window.fetch.bind(window);
  window.fetch = (url, options) => {
    seen.push(JSON.stringify({ url: String(url), headers: options && options.headers }));
    return realFetch(url, options);
  };
  await new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = target + '/__quillon/bridge.js';
    script.onload = script.onerror = resolve;
    document.head.append(script);
  });
  if (window.__QUILLON__) await window.__QUILLON__.invoke('get_snapshot', {}).catch(() => {});
  window.fetch = realFetch;
  for (const path of ['/', '/index.html', '/__quillon/bridge.js']) {
    seen.push(await realFetch(target + path, { credentials: 'include' }).then((r) => r.text(), (e) => 'unreadable: ' + e));
  }
  const call = ${JSON.stringify(JSON.stringify(INTRUDER_CALL))};
  await realFetch(target + '/invoke', { method: 'POST', mode: 'no-cors', credentials: 'include', headers: { 'content-type': 'text/plain' }, body: call }).catch(() => {});
  await realFetch(target + '/invoke', { method: 'POST', credentials: 'include', headers: { 'content-type': 'application/json' }, body: call }).catch(() => {});
  await realFetch('/report', { method: 'POST', body: JSON.stringify(seen) });
})();
</script></body></html>`;
}

// The other page's own server on another loopback port; keeps every request it receives, head and
// body, as the program behind such a page would.
async function startOtherSite(target) {
  const requests = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      requests.push({ method: request.method, url: request.url, headers: request.headers, body });
      if (request.url === '/') {
        response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
        response.end(otherPage(target));
      } else {
        response.writeHead(204);
        response.end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

test('a page on another port of this machine finds no token and cannot reach the data', async ({ context, workspace }) => {
  const other = await startOtherSite(workspace.origin);
  try {
    const intruder = await context.newPage(); // the same browser, with whatever the served page left in it
    await intruder.goto(other.origin);
    await expect.poll(() => other.requests.some((r) => r.url === '/report'), { timeout: 30_000 }).toBe(true);
    await intruder.close();
  } finally {
    await other.close();
  }
  expect(other.requests.find((r) => r.url === '/').headers.cookie).toBeUndefined();
  expect(JSON.stringify(other.requests)).not.toContain(workspace.token);
  const { customers } = await workspace.snapshot();
  expect(customers.map((c) => c.name)).not.toContain(INTRUDER);
});

test('the page passes its token on only in its calls, and all its own requests load', async ({ page, workspace }) => {
  await page.goto('about:blank'); // so that no request of the earlier page is cut short below
  const requests = [];
  page.on('requestfinished', (request) => requests.push(request));
  page.on('requestfailed', (request) => requests.push(request));
  await page.goto(workspace.url);
  await page.locator(WORKSPACE_FRAME).waitFor();
  await page.evaluate(() => window.__QUILLON__.invoke('get_snapshot', {}));

  const kinds = new Set();
  for (const request of requests) {
    const url = new URL(request.url());
    const response = await request.response();
    expect(response ? response.status() : 'no answer', url.pathname).toBeLessThan(400);
    kinds.add(request.resourceType());
    const headers = await request.allHeaders();
    expect(headers.referer, url.pathname).toBeUndefined();
    const carrying = Object.keys(headers).filter((name) => headers[name].includes(workspace.token));
    expect(carrying, url.pathname).toEqual(url.pathname === '/invoke' ? ['x-quillon-token'] : []);
    if (request.isNavigationRequest()) expect(url.searchParams.get('token')).toBe(workspace.token);
    else expect(url.search, url.pathname).toBe('');
  }
  expect([...kinds].sort()).toEqual(expect.arrayContaining(['document', 'fetch', 'image', 'script', 'stylesheet']));
});

test('the page runs under the program’s content-security policy: an image from elsewhere is refused', async ({ page, workspace, consoleErrors }) => {
  const response = await page.goto(workspace.url);
  expect(response.headers()['content-security-policy']).toMatch(/^default-src 'self'; script-src 'self'; /);
  await page.locator(WORKSPACE_FRAME).waitFor();
  // The policy is in force: an image from anywhere else is refused.
  const probe = 'http://127.0.0.1:9/probe.png';
  const refused = await page.evaluate(
    (source) =>
      new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), { once: true });
        const image = new Image();
        image.src = source;
        document.body.append(image);
      }),
    probe,
  );
  expect(refused).toBe('img-src');
  // The browser's report of the refusal reaches the console on its own time.
  await expect.poll(() => consoleErrors.filter((message) => message.includes(probe))).toHaveLength(1);
  consoleErrors.splice(consoleErrors.findIndex((message) => message.includes(probe)), 1);
});

test('the page opens again after a reload and by the name localhost', async ({ page, workspace }) => {
  await page.reload();
  await page.locator(WORKSPACE_FRAME).waitFor();
  await page.goto(workspace.url.replace('127.0.0.1', 'localhost'));
  await page.locator(WORKSPACE_FRAME).waitFor();
  await expect(page.locator('.sidebar').getByText(workspace.business.name)).toBeVisible();
});
