// A tiny static server for the built page on 127.0.0.1, answering paths the way the window shell
// does: the path, then path + ".html", then path + "/index.html", else the entry page; HTML
// answers carry the packaged content-security policy.

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';

export const CONTENT_SECURITY_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: https://*.googleusercontent.com",
  'connect-src ipc: http://ipc.localhost https://portal.quillonapp.example',
  "object-src 'none'",
  "base-uri 'self'",
].join('; ');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.jpg': 'image/jpeg',
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

export async function resolveAsset(root, urlPath) {
  let path = decodeURIComponent(urlPath.split('?')[0]).replace(/^\//, '');
  if (path === '') path = 'index.html';
  const base = resolve(root);
  for (const candidate of [path, `${path}.html`, `${path}/index.html`]) {
    const full = resolve(base, candidate);
    if (!full.startsWith(base + sep)) break; // never outside the build folder
    if (await isFile(full)) return full;
  }
  return join(base, 'index.html');
}

export async function startStaticServer(root, { extraConnectSrc = '' } = {}) {
  const server = createServer(async (request, response) => {
    try {
      const file = await resolveAsset(root, request.url ?? '/');
      const body = await readFile(file);
      const type = TYPES[extname(file)] ?? 'application/octet-stream';
      const headers = { 'content-type': type, 'cache-control': 'no-store' };
      if (type.startsWith('text/html')) {
        headers['content-security-policy'] = extraConnectSrc
          ? CONTENT_SECURITY_POLICY.replace('connect-src ', `connect-src ${extraConnectSrc} `)
          : CONTENT_SECURITY_POLICY;
      }
      response.writeHead(200, headers);
      response.end(body);
    } catch (error) {
      response.writeHead(500, { 'content-type': 'text/plain' });
      response.end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
