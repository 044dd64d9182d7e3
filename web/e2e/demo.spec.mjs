// `make demo` as a user meets it: the demo script started with NO_BROWSER=1 prints the page's
// address; a new user signs up, onboards, signs out and back in, and finds the business and the
// page's own settings again at the same address after a restart; a wrong password is refused with
// the development portal's message; a taken page port moves the page to the next free one. Also
// the portal's own rules, as a table.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { request } from 'node:https';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { bridgeNotReady } from './bridge.mjs';
import { ACCOUNT_EXISTS, accountId, NO_EMAIL, NO_GOOGLE, SHORT_PASSWORD, WRONG_PASSWORD } from './dev-portal.mjs';
import { expect, SETUP_BUDGET, test } from './fixtures.mjs';

const DEMO = fileURLToPath(new URL('../../scripts/demo.mjs', import.meta.url));

// Starts the demo on a demo folder of the test's own; answers { url, stop() } once it printed
// the address. stop() sends Ctrl+C's signal and answers the exit code.
async function startDemo(demoDir) {
  const env = { ...process.env, NO_BROWSER: '1', QUILLON_DEMO_DIR: demoDir };
  const child = spawn(process.execPath, [DEMO], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const found = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(line);
      if (found) resolve(found[0]);
    });
    child.once('exit', (code) => reject(new Error(`the demo ended with ${code} before printing an address`)));
  });
  return {
    url,
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      child.kill('SIGINT');
      return new Promise((resolve) => child.once('exit', (code) => resolve(code)));
    },
  };
}

function listen(port) {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

const close = (server) => new Promise((resolve) => server.close(resolve));

// A port the system hands out, held by a listener of this test, with the port after it free.
async function heldPortBeforeAFreeOne() {
  for (;;) {
    const held = await listen(0);
    const port = held.address().port;
    const next = await listen(port + 1).catch(() => null);
    if (next) {
      await close(next);
      return { port, held };
    }
    await close(held);
  }
}

const pagePortFile = (demoDir) => join(demoDir, 'page-port');

// The demo on a demo folder of the test's own, running before the test starts. Its start (a
// certificate authority, the portal and the back end) has a budget of its own, apart from the test's.
const demoTest = test.extend({
  // The page port an earlier run left in the demo folder. A port of the test's own, free a moment
  // ago, stands for it: another demo may hold the first one at this moment.
  pagePort: async ({}, use) => {
    const free = await listen(0);
    const port = free.address().port;
    await close(free);
    await use(port);
  },

  demo: [
    async ({ page, pagePort }, use, testInfo) => {
      const reason = bridgeNotReady();
      testInfo.skip(reason !== '', reason);
      const dir = await mkdtemp(join(tmpdir(), 'quillon-demo-'));
      let running;
      try {
        await writeFile(pagePortFile(dir), `${pagePort}\n`);
        running = await startDemo(dir);
        await use({
          dir,
          get url() {
            return running.url;
          },
          stop: () => running.stop(),
          async restart() {
            running = await startDemo(dir);
          },
        });
        await page.goto('about:blank'); // the page's requests must not fail under it as the demo ends
      } finally {
        await running?.stop();
        await rm(dir, { recursive: true, force: true });
      }
    },
    { timeout: SETUP_BUDGET },
  ],
});

test.describe('make demo', () => {
  const email = 'ines.fairweather@example.lk';
  const password = 'demo-pass-2026';

  // Ines Fairweather signed up and onboarded through the page's own bridge, her workspace open.
  async function signedUp(page, demo) {
    await page.goto(demo.url);
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.evaluate(
      async ([address, secret]) => {
        const account = (action, input) => window.__QUILLON__.invoke('account_action', { action, input });
        await account('signup', { name: 'Ines Fairweather', email: address, password: secret, businessName: 'Fairweather Bakery', rememberSession: true });
        await account('complete_onboarding', { businessName: 'Fairweather Bakery', ownerName: 'Ines Fairweather', phone: '', country: 'Sri Lanka', businessType: 'salon', address: '' });
      },
      [email, password],
    );
    await page.reload();
    await page.locator('.app').waitFor();
  }

  demoTest('a new user signs up and onboards to the workspace', async ({ page, demo, shot }) => {
    await page.goto(demo.url);
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.getByRole('button', { name: 'Sign up', exact: true }).click();
    await page.getByLabel('Full name').fill('Ines Fairweather');
    await page.getByLabel('Business name').fill('Fairweather Bakery');
    await page.getByLabel('Email address').fill(email);
    await page.getByLabel('Password', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Create account' }).click();

    const card = page.getByRole('dialog');
    await card.getByRole('heading', { name: 'Welcome to Corvane Quillon' }).waitFor();
    await expect(card.getByLabel(/Business \/ institute/)).toHaveValue('Fairweather Bakery');
    await expect(card.getByLabel('Registered email')).toHaveValue(email);
    await card.getByLabel('Business type *').selectOption('Salon');
    await card.getByRole('button', { name: /Open workspace/ }).click();
    await page.locator('.app').waitFor();
    await shot('demo-workspace');
  });

  demoTest('a user who signs out and in again goes straight to the workspace of the business', async ({ page, demo }) => {
    await signedUp(page, demo);
    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.getByLabel('Email address').fill(email);
    await page.getByLabel('Password', { exact: true }).fill(password);
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    await page.locator('.app').waitFor();
    await expect(page.getByRole('dialog')).toHaveCount(0); // straight to the workspace, no onboarding
    await expect(page.locator('.sidebar').getByText('Fairweather Bakery')).toBeVisible();
    const business = await page.evaluate(() =>
      window.__QUILLON__.invoke('workspace_data', {}).then((records) => records.find((r) => r.kind === 'business')),
    );
    assert.equal(business.name, 'Fairweather Bakery');
    assert.equal(business.business_type, 'salon');
  });

  demoTest('Ctrl+C ends the demo and its back end; the next run keeps the records, the sign-in, the address and the theme', async ({ page, demo, pagePort, setTheme }) => {
    const address = new URL(demo.url).origin;
    expect(address).toBe(`http://127.0.0.1:${pagePort}`);
    await signedUp(page, demo);
    await setTheme('dark'); // kept by the browser for the page's address
    // The page is closed first, as its requests would fail under it.
    await page.goto('about:blank');
    assert.equal(await demo.stop(), 0);
    await assert.rejects(fetch(new URL(demo.url)));

    await demo.restart();
    expect(new URL(demo.url).origin).toBe(address);
    await page.goto(demo.url);
    await expect(page.locator('.sidebar').getByText('Fairweather Bakery')).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  });

  demoTest('a wrong password for a known e-mail is refused with the portal message', async ({ page, demo }) => {
    const email = 'known@example.lk';
    await page.goto(demo.url);
    await page.getByLabel('Email address').fill(email);
    await page.getByLabel('Password', { exact: true }).fill('first password');
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    await page.getByRole('dialog').getByRole('heading', { name: 'Welcome to Corvane Quillon' }).waitFor();
    await page.getByRole('button', { name: 'Sign in with different account' }).click();

    await page.getByRole('heading', { name: 'Welcome back.' }).waitFor();
    await page.getByLabel('Email address').fill(email);
    await page.getByLabel('Password', { exact: true }).fill('second password');
    await page.getByRole('button', { name: 'Sign in to workspace' }).click();
    await expect(page.getByRole('alert')).toHaveText(WRONG_PASSWORD);
    await expect(page.getByRole('heading', { name: 'Welcome back.' })).toBeVisible();
  });

  // The page port of the last run is held by a listener of this test while the demo starts.
  const takenPortTest = demoTest.extend({
    heldPort: async ({}, use) => {
      const { port, held } = await heldPortBeforeAFreeOne();
      try {
        await use(port);
      } finally {
        await close(held);
      }
    },
    pagePort: async ({ heldPort }, use) => {
      await use(heldPort);
    },
  });

  takenPortTest('a page port taken by another program moves the page to the next free port, kept for the next run', async ({ demo, heldPort }) => {
    expect(new URL(demo.url).port).toBe(String(heldPort + 1));
    expect((await readFile(pagePortFile(demo.dir), 'utf8')).trim()).toBe(String(heldPort + 1));
  });
});

// One HTTPS request to the portal, trusting its certificate authority: answers [status, body].
function call(portal, method, path, body) {
  return new Promise((resolve, reject) => {
    const sent = request(`${portal.origin}${path}`, { method, ca: portal.ca, headers: { 'content-type': 'application/json' } }, (response) => {
      let text = '';
      response.on('data', (chunk) => (text += chunk));
      response.on('end', () => resolve([response.statusCode, text ? JSON.parse(text) : null]));
    });
    sent.on('error', reject);
    sent.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

test('the development portal keeps accounts for the run and says why it refuses', async ({ portal }) => {
  const target = { ...portal, ca: readFileSync(portal.caFile) };
  const signup = '/api/quillon/auth/signup';
  const login = '/api/quillon/auth/login';
  const refused = (status, error) => [status, { success: false, error }];
  const steps = [
    ['sign-up', 'POST', signup, { email: 'Ana@Example.lk ', password: 'eight888', name: 'Ana', businessName: 'Ana Stores' }, 200],
    ['sign-up again', 'POST', signup, { email: 'ana@example.lk', password: 'eight888' }, refused(409, ACCOUNT_EXISTS)],
    ['sign-in', 'POST', login, { email: 'ana@example.lk', password: 'eight888' }, 200],
    ['wrong password', 'POST', login, { email: 'ana@example.lk', password: 'eight889' }, refused(401, WRONG_PASSWORD)],
    ['short password', 'POST', login, { email: 'new@example.lk', password: 'seven77' }, refused(400, SHORT_PASSWORD)],
    ['no e-mail', 'POST', login, { email: 'not an address', password: 'eight888' }, refused(400, NO_EMAIL)],
    ['unknown e-mail', 'POST', login, { email: 'new@example.lk', password: 'eight888' }, 200],
    ['Google', 'POST', '/api/quillon/auth/google/exchange', { code: 'x' }, refused(400, NO_GOOGLE)],
    ['update check', 'GET', '/api/software/updates/invoicing/stable/linux/x86_64/1.0.0', undefined, [204, null]],
    ['anything else', 'GET', '/api/quillon/profile', undefined, refused(404, 'Not found.')],
  ];
  for (const [name, method, path, body, expected] of steps) {
    const [status, reply] = await call(target, method, path, body);
    if (expected === 200) {
      assert.equal(status, 200, name);
      assert.equal(reply.success, true, name);
      assert.equal(reply.user.id, accountId(reply.user.email), `${name}: the id follows the e-mail`);
    } else {
      assert.deepEqual([status, reply], expected, name);
    }
  }
  const ana = (await call(target, 'POST', login, { email: 'ana@example.lk', password: 'eight888' }))[1].user;
  assert.deepEqual(ana, { id: accountId('ana@example.lk'), name: 'Ana', email: 'ana@example.lk', businessName: 'Ana Stores', phone: '', country: '' });
});
