import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { DataError } from '../../src/load/DataError.mjs';
import { DESCRIPTION_CAP } from '../../src/load/Inflate.mjs';
import { VersionMismatch, bytesToByteText, download, readDataFile, readInline } from '../../src/load/Loader.mjs';
import { fixturesDir, loadZlib } from '../support/fixtures.mjs';

const VERSION = '3.0.0';

// The inline page's three texts, as its script hands them over.
function inlineTexts(scene) {
  const page = fs.readFileSync(path.join(fixturesDir, scene, 'inline', `${scene}.html`), 'latin1');
  const text = (name) => page.match(new RegExp(`var ${name}=(atob\\()?'([^']*)'`));
  return ['sceneInfo', 'sceneData', 'sceneData2'].map((name) => {
    const [, decode, value] = text(name);
    return decode ? atob(value) : value;
  });
}

function dataFile(scene) {
  return new Uint8Array(fs.readFileSync(path.join(fixturesDir, scene, 'file', `${scene}.mivoDat`)));
}

function packed(description, dataPart = new Uint8Array(0)) {
  const stream = zlib.deflateSync(Buffer.from(description, 'latin1'));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(stream.length, 0);
  header.writeUInt32LE(dataPart.length, 4);
  return new Uint8Array(Buffer.concat([header, stream, dataPart]));
}

test('both forms of a fixture give the same description and blocks', async () => {
  for (const scene of ['emissive-cube', 'textured-materials']) {
    const inline = await readInline(inlineTexts(scene), VERSION);
    const file = await readDataFile(dataFile(scene), VERSION);
    // Only the pictures' places differ: the image text's characters inline, the data part's bytes in the file.
    const withoutPictures = (description) => JSON.stringify(description, (key, value) => (key === 'idata' ? 0 : value));
    assert.equal(withoutPictures(inline.description), withoutPictures(file.description), scene);
    assert.equal(inline.description.version, VERSION);
    assert.ok(inline.dataPart.length > 0 && inline.dataPart.length <= file.dataPart.length);
    assert.deepEqual(inline.dataPart, file.dataPart.subarray(0, inline.dataPart.length), scene);
    assert.equal(typeof inline.imageText, 'string');
  }
});

test('every byte becomes the character of its code', () => {
  const bytes = Uint8Array.from({ length: 512 }, (_, index) => index % 256);
  assert.equal(bytesToByteText(bytes), String.fromCharCode(...bytes));
});

test('texts keep their UTF-8 bytes, one character per byte', async () => {
  const name = Buffer.from('Café ✓').toString('latin1');
  const { description } = await readDataFile(packed(JSON.stringify({ version: VERSION, name })), VERSION);
  assert.equal(description.name, name);
  assert.equal(Buffer.from(description.name, 'latin1').toString('utf8'), 'Café ✓');
});

test('damaged data files and inline texts are data errors, another version a version mismatch', async () => {
  const good = dataFile('emissive-cube');
  const [sceneInfo, sceneData, sceneData2] = inlineTexts('emissive-cube');
  const cases = [
    ['one byte short', () => readDataFile(good.subarray(0, good.length - 1), VERSION), DataError],
    ['one byte long', () => readDataFile(new Uint8Array([...good, 0]), VERSION), DataError],
    ['no header', () => readDataFile(good.subarray(0, 5), VERSION), DataError],
    ['a description that is no JSON', () => readDataFile(packed('{"version":'), VERSION), DataError],
    ['a description that is no object', () => readDataFile(packed('[1]'), VERSION), DataError],
    ['a damaged inline description', () => readInline([sceneInfo.slice(0, -9), sceneData, sceneData2], VERSION), DataError],
    ['an inline text that is no byte text', () => readInline([sceneInfo, '\u0100', sceneData2], VERSION), DataError],
    ['two inline texts', () => readInline([sceneInfo, sceneData], VERSION), DataError],
    ['another version', () => readDataFile(good, '9.9.9'), VersionMismatch],
  ];
  for (const [what, read, kind] of cases) await assert.rejects(read(), kind, what);
  await assert.rejects(readDataFile(packed('{"version":"9.9.9"}'), VERSION), { version: '9.9.9' });
});

// Runs `read` as a browser without DecompressionStream does: the player inflates with zlib.js.
async function withZlibJs(read) {
  const saved = globalThis.DecompressionStream;
  globalThis.DecompressionStream = undefined;
  globalThis.Zlib = loadZlib();
  try {
    return await read();
  } finally {
    globalThis.DecompressionStream = saved;
    delete globalThis.Zlib;
  }
}

test('a description of DESCRIPTION_CAP bytes loads and one a byte longer is a data error, on both inflaters', async () => {
  assert.equal(DESCRIPTION_CAP, 32 * 1024 * 1024);
  const head = `{"version":"${VERSION}"}`;
  const atCap = packed(head.padEnd(DESCRIPTION_CAP, ' '));
  const pastCap = packed(head.padEnd(DESCRIPTION_CAP + 1, ' '));
  for (const [name, run] of [['DecompressionStream', (read) => read()], ['zlib.js', withZlibJs]]) {
    const { description } = await run(() => readDataFile(atCap, VERSION));
    assert.equal(description.version, VERSION, name);
    await assert.rejects(run(() => readDataFile(pastCap, VERSION)), /more than 33554432 bytes/, name);
  }
});

test('a description past the cap is refused before the browser\'s inflater is given it', async () => {
  const pastCap = packed(`{"version":"${VERSION}"}`.padEnd(DESCRIPTION_CAP + 1, ' '));
  const saved = globalThis.DecompressionStream;
  let made = 0;
  globalThis.DecompressionStream = class extends saved {
    constructor(format) {
      super(format);
      ++made;
    }
  };
  try {
    await assert.rejects(readDataFile(pastCap, VERSION), /more than 33554432 bytes/);
    assert.equal(made, 0);
    await readDataFile(packed(`{"version":"${VERSION}"}`), VERSION);
    assert.equal(made, 1, 'a description within the cap is inflated by the browser');
  } finally {
    globalThis.DecompressionStream = saved;
  }
});

test('a description past 1 MiB may open one object or list for every 12 bytes', async () => {
  const items = (item, count) => packed(`{"version":"${VERSION}","items":[${`${item},`.repeat(count - 1)}${item}]}`);
  const cases = [
    ['a mebibyte of empty objects', items('{}', Math.floor(((1 << 20) - 40) / 3)), true],
    ['two of objects of 12 bytes with their comma', items('{"abcde":1}', (2 << 20) / 12), true],
    ['two of objects of 11 bytes with their comma', items('{"abcd":1}', Math.ceil((2 << 20) / 11)), false],
    ['two of lists of 11 bytes with their comma', items('[1,2,3,45]', Math.ceil((2 << 20) / 11)), false],
  ];
  for (const [what, file, loads] of cases) {
    if (loads) assert.equal((await readDataFile(file, VERSION)).description.version, VERSION, what);
    else await assert.rejects(readDataFile(file, VERSION), /opens more than \d+ objects and lists/, what);
  }
  // Brackets inside texts open nothing.
  const texts = items(`"${'{'.repeat(20)}"`, (2 << 20) / 23);
  assert.equal((await readDataFile(texts, VERSION)).description.version, VERSION);
});

// A fetch answering `bytes` in chunks of 100 with the given Content-Length header.
function fakeFetch(bytes, length, status = 200) {
  return async () => {
    let at = 0;
    const body = new ReadableStream({
      pull(controller) {
        if (at >= bytes.length) controller.close();
        else controller.enqueue(bytes.subarray(at, (at += 100)));
      },
    });
    const headers = length === undefined ? {} : { 'Content-Length': String(length) };
    return new Response(status === 200 ? body : null, { status, headers });
  };
}

test('download progress runs to 0.5 only while the length is computable and not passed', async () => {
  const bytes = new Uint8Array(1000).fill(7);
  const cases = [
    ['a known length', 1000, [0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5]],
    ['no length', undefined, []],
    ['a compressed length the decoded bytes pass', 400, [0.125, 0.25, 0.375, 0.5]],
  ];
  for (const [what, length, expected] of cases) {
    const progress = [];
    const result = await download('data', (value) => progress.push(value), fakeFetch(bytes, length));
    assert.deepEqual(result, bytes, what);
    assert.deepEqual(progress, expected, what);
  }
});

test('a failed request is a data error', async () => {
  await assert.rejects(download('data', () => {}, fakeFetch(new Uint8Array(0), 0, 404)), DataError);
  const refused = async () => {
    throw new TypeError('refused');
  };
  await assert.rejects(download('data', () => {}, refused), DataError);
});
