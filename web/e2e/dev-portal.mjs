// The development portal: a small stand-in for the account portal on 127.0.0.1 over HTTPS, with
// a throwaway certificate authority. It serves the browser tests and `make demo`. It is for trying
// the program and for testing only, never for real accounts: it keeps accounts in memory for one
// run, accepts any e-mail with any password of at least 8 characters, and sends nothing anywhere.
//
// It answers what the program sends: POST /api/quillon/auth/signup and /login (the account and
// its profile in { success, user }), the update check (204: no update, unless a test offers a
// release), and a plain refusal for Google sign-in and everything else.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const MIN_PASSWORD = 8;
export const WRONG_PASSWORD = 'Email or password is incorrect.';
export const SHORT_PASSWORD = `Use a password of at least ${MIN_PASSWORD} characters.`;
export const ACCOUNT_EXISTS = 'An account with this email already exists. Sign in instead.';
export const NO_EMAIL = 'Enter a valid email address.';
export const NO_GOOGLE = 'Google sign-in is not available on the development portal. Use email and password.';

// A throwaway certificate authority and a server certificate for 127.0.0.1 signed by it.
// caFile is what quillon-bridge --ca-file trusts; remove() deletes the keys again.
export async function makeTestCA() {
  const dir = await mkdtemp(join(tmpdir(), 'quillon-test-ca-'));
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'pipe' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Quillon Test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  await writeFile(join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'ext.cnf');
  return {
    caFile: join(dir, 'ca.pem'),
    key: await readFile(join(dir, 'server.key')),
    cert: await readFile(join(dir, 'server.pem')),
    remove: () => rm(dir, { recursive: true, force: true }),
  };
}

// The same e-mail always gets the same account id, so a data folder kept between runs still
// belongs to the account that made it.
export function accountId(email) {
  return `dev-${createHash('sha256').update(email).digest('hex').slice(0, 16)}`;
}

function text(value, limit) {
  return typeof value === 'string' ? value.trim().slice(0, limit) : '';
}

const passwordHash = (password) => createHash('sha256').update(password).digest('hex');

// Answers [status, body] for one request. `offered` is the release the update check answers, with
// its installer at its download path; without one the check answers 204 (no update).
function answer(accounts, method, path, body, offered) {
  if (method === 'GET' && path.startsWith('/api/software/updates/')) return offered ? [200, offered.release] : [204, null];
  if (method === 'GET' && offered && path === offered.downloadPath) return [200, offered.installer];
  const auth = method === 'POST' ? /^\/api\/quillon\/auth\/(login|signup|google\/exchange)$/.exec(path) : null;
  if (!auth) return [404, { success: false, error: 'Not found.' }];
  if (auth[1] === 'google/exchange') return [400, { success: false, error: NO_GOOGLE }];
  const input = body && typeof body === 'object' ? body : {};
  const email = text(input.email, 254).toLowerCase();
  const password = typeof input.password === 'string' ? input.password : '';
  if (!/^[^\s@]+@[^\s@]+$/.test(email)) return [400, { success: false, error: NO_EMAIL }];
  if ([...password].length < MIN_PASSWORD) return [400, { success: false, error: SHORT_PASSWORD }];
  let account = accounts.get(email);
  if (account && auth[1] === 'signup') return [409, { success: false, error: ACCOUNT_EXISTS }];
  if (account && account.passwordHash !== passwordHash(password)) return [401, { success: false, error: WRONG_PASSWORD }];
  if (!account) {
    account = {
      passwordHash: passwordHash(password),
      user: {
        id: accountId(email),
        name: text(input.name, 120) || email.split('@')[0],
        email,
        businessName: text(input.businessName, 120),
        phone: text(input.phone, 30),
        country: text(input.country, 80),
      },
    };
    accounts.set(email, account);
  }
  return [200, { success: true, user: account.user }];
}

// Starts the portal on 127.0.0.1 (port 0: any free port) with the certificate of `ca`.
// Answers { origin, caFile, requests, close() }; requests lists what it received, in order.
export async function startDevPortal(ca, { port = 0 } = {}) {
  const accounts = new Map();
  const requests = [];
  let offered = null;
  const server = createServer({ key: ca.key, cert: ca.cert }, (request, response) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => {
      body += chunk;
      if (body.length > 64 * 1024) request.destroy();
    });
    request.on('end', () => {
      let parsed = null;
      try {
        parsed = JSON.parse(body || 'null');
      } catch {
        parsed = body;
      }
      const path = (request.url ?? '').split('?')[0];
      requests.push({ method: request.method, path, body: parsed });
      const [status, reply] = answer(accounts, request.method, path, parsed, offered);
      if (Buffer.isBuffer(reply)) {
        response.writeHead(status, { 'content-type': 'application/octet-stream' });
        response.end(reply);
        return;
      }
      response.writeHead(status, reply === null ? {} : { 'content-type': 'application/json' });
      response.end(reply === null ? undefined : JSON.stringify(reply));
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    caFile: ca.caFile,
    requests,
    // Offers a release ({ version, notes, url, signature }) to the update check from now on, and
    // serves `installer` (bytes) at `downloadPath`; null withdraws it.
    offerRelease(release, { downloadPath = '/download/quillon-installer.run', installer = Buffer.alloc(0) } = {}) {
      offered = release ? { release, downloadPath, installer } : null;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
