import { after, before } from 'node:test';
// A static HTTP server on the loopback address for the browser checks. Routes map a URL path to what it serves:
// bytes (Buffer, Uint8Array or string), { file }, { folder } (everything below that path), each optionally with
// { type } and { mode }: 'gzip' (gzip-encoded), 'chunked' (no length), 'missing' (404).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.mivoDat': 'application/octet-stream',
};

export function contentType(name) {
  return TYPES[path.extname(name)] ?? 'application/octet-stream';
}

function normalise(entry) {
  if (typeof entry === 'string' || entry instanceof Uint8Array) return { bytes: Buffer.from(entry) };
  return entry;
}

// The entry and the file or bytes to serve for a request path, or null.
function resolve(routes, urlPath) {
  const exact = routes.get(urlPath);
  if (exact) return { entry: exact, name: urlPath };
  for (const [prefix, entry] of routes) {
    if (!entry.folder) continue;
    const base = prefix.endsWith('/') ? prefix : `${prefix}/`;
    if (!urlPath.startsWith(base)) continue;
    const relative = urlPath.slice(base.length);
    const file = path.resolve(entry.folder, relative);
    // Nothing outside the served folder.
    if (!file.startsWith(path.resolve(entry.folder) + path.sep)) return null;
    return { entry: { ...entry, file }, name: file };
  }
  return null;
}

function send(response, entry, name) {
  if (entry.mode === 'missing') {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  let bytes = entry.bytes;
  if (!bytes) {
    try {
      bytes = fs.readFileSync(entry.file);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
  }
  const headers = { 'Content-Type': entry.type ?? contentType(entry.file ?? name), 'Cache-Control': 'no-store' };
  if (entry.mode === 'gzip') {
    bytes = zlib.gzipSync(bytes);
    headers['Content-Encoding'] = 'gzip';
  }
  if (entry.mode === 'chunked') {
    // Without a Content-Length Node sends the body chunked; two writes make it more than one chunk.
    response.writeHead(200, headers);
    const half = bytes.length >> 1;
    response.write(bytes.subarray(0, half));
    response.end(bytes.subarray(half));
    return;
  }
  headers['Content-Length'] = bytes.length;
  response.writeHead(200, headers).end(bytes);
}

// Resolves to { origin, url(path), set(path, entry), close() } once the server listens on an ephemeral port.
export async function startServer(routes = {}) {
  const table = new Map(Object.entries(routes).map(([key, entry]) => [key, normalise(entry)]));
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const found = resolve(table, urlPath);
    if (!found && urlPath === '/favicon.ico') {
      // Browsers ask for it on their own; an empty answer keeps a 404 out of the console.
      response.writeHead(204).end();
      return;
    }
    if (!found) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    send(response, found.entry, found.name);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: (urlPath) => origin + urlPath,
    set: (urlPath, entry) => table.set(urlPath, normalise(entry)),
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(done);
      }),
  };
}

// One server per test file, as useBrowser gives one browser: started before the file's checks and closed after
// them. Its members are there once the file's `before` hooks have run.
export function useServer(routes = {}) {
  const handle = {};
  before(async () => {
    Object.assign(handle, await startServer(routes));
  });
  after(async () => {
    await handle.close?.();
  });
  return handle;
}
