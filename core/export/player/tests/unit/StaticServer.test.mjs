// The browser checks' static server: each serving mode answers as a download in that mode would.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { startServer } from '../browser/support/server.mjs';

const BYTES = Buffer.from('0123456789'.repeat(1000));
let server;
let folder;

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-server-'));
  fs.writeFileSync(path.join(folder, 'page.html'), '<p>hi</p>');
  server = await startServer({
    '/plain.mivoDat': BYTES,
    '/gzip.mivoDat': { bytes: BYTES, mode: 'gzip' },
    '/chunked.mivoDat': { bytes: BYTES, mode: 'chunked' },
    '/missing.mivoDat': { bytes: BYTES, mode: 'missing' },
    '/site': { folder },
  });
});
after(async () => {
  await server.close();
  fs.rmSync(folder, { recursive: true });
});

// The raw answer, without the decoding fetch would do.
function get(urlPath) {
  return new Promise((resolve, reject) => {
    http
      .get(server.url(urlPath), (response) => {
        const parts = [];
        response.on('data', (part) => parts.push(part));
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
      })
      .on('error', reject);
  });
}

test('each mode serves the bytes as its download would arrive', async () => {
  const cases = [
    { path: '/plain.mivoDat', status: 200, length: String(BYTES.length), encoding: undefined, chunked: false },
    { path: '/gzip.mivoDat', status: 200, encoding: 'gzip', chunked: false },
    { path: '/chunked.mivoDat', status: 200, length: undefined, encoding: undefined, chunked: true },
  ];
  for (const expected of cases) {
    const answer = await get(expected.path);
    assert.equal(answer.status, expected.status, expected.path);
    assert.equal(answer.headers['content-encoding'], expected.encoding, expected.path);
    assert.equal(answer.headers['transfer-encoding'] === 'chunked', expected.chunked, expected.path);
    if ('length' in expected) assert.equal(answer.headers['content-length'], expected.length, expected.path);
    const body = expected.encoding === 'gzip' ? zlib.gunzipSync(answer.body) : answer.body;
    assert.ok(body.equals(BYTES), expected.path);
  }
});

test('folders serve their files with their types and nothing outside them', async () => {
  const cases = [
    { path: '/site/page.html', status: 200, type: 'text/html; charset=utf-8' },
    { path: '/site/none.html', status: 404 },
    { path: '/site/%2e%2e/etc/passwd', status: 404 },
    { path: '/missing.mivoDat', status: 404 },
    { path: '/unknown', status: 404 },
  ];
  for (const expected of cases) {
    const answer = await get(expected.path);
    assert.equal(answer.status, expected.status, expected.path);
    if (expected.type) assert.equal(answer.headers['content-type'], expected.type, expected.path);
  }
});
