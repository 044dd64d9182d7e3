// A fake account portal over HTTPS on 127.0.0.1 with a certificate authority made for the run,
// so the real back end can sign in without any network beyond loopback.

import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

async function makeCertificates() {
  const dir = await mkdtemp(join(tmpdir(), 'quillon-test-ca-'));
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: 'pipe' });
  run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Quillon Test CA',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign');
  run('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1');
  await writeFile(join(dir, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
  run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-out', 'server.pem', '-days', '2', '-extfile', 'ext.cnf');
  return { dir, caFile: join(dir, 'ca.pem'), key: await readFile(join(dir, 'server.key')), cert: await readFile(join(dir, 'server.pem')) };
}

export async function startFakePortal(account) {
  const certs = await makeCertificates();
  const requests = [];
  const server = createServer({ key: certs.key, cert: certs.cert }, (request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      let parsed = null;
      try {
        parsed = JSON.parse(body || 'null');
      } catch {
        parsed = body;
      }
      requests.push({ method: request.method, path: request.url, body: parsed });
      const signIn = request.method === 'POST' && /^\/api\/quillon\/auth\/(login|signup)$/.test(request.url ?? '');
      response.writeHead(signIn ? 200 : 404, { 'content-type': 'application/json' });
      response.end(JSON.stringify(signIn ? { success: true, user: account } : { success: false, error: 'Not found.' }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    caFile: certs.caFile,
    requests,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      await rm(certs.dir, { recursive: true, force: true });
    },
  };
}
