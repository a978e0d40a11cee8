import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { DataBlocks } from '../../src/load/DataBlocks.mjs';
import { DataError, described } from '../../src/load/DataError.mjs';
import { VersionMismatch, readDataFile } from '../../src/load/Loader.mjs';
import { texCoordBlock } from '../../src/decode/Geometry.mjs';
import { pictureFromData } from '../../src/decode/Picture.mjs';
import { parseAnims, parseTrack } from '../../src/decode/Tracks.mjs';
import { createModel, readTree } from '../../src/scene/SceneModel.mjs';
import { readTexture } from '../../src/scene/Textures.mjs';

// Far deeper than any conversion to text can recurse (String() of nested lists joins them recursively).
function deep(levels = 5000) {
  let value = 0;
  for (let level = 0; level < levels; ++level) value = [value];
  return value;
}

function packed(description) {
  const stream = zlib.deflateSync(Buffer.from(description, 'latin1'));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(stream.length, 0);
  return new Uint8Array(Buffer.concat([header, stream]));
}

test('values are named by their kind and size', () => {
  const cases = [
    [deep(), 'a list of 1 item'],
    ['x'.repeat(1e6), 'a text of 1000000 characters'],
    [{ a: 1, b: deep() }, 'an object of 2 keys'],
    [12, '12'],
    [null, 'null'],
    [undefined, 'undefined'],
  ];
  for (const [value, expected] of cases) assert.equal(described(value), expected);
});

test('deeply nested and huge values end as short data errors wherever the data holds them', async () => {
  const texture = { id: 'T', w: 4, h: 4, f: 6408, t: 5121, data: 0 };
  const cases = [
    ['a block offset', () => new DataBlocks(new Uint8Array(8)).read(deep(), 4)],
    ['a texture format', () => readTexture({ ...texture, f: deep() })],
    ['a texture side', () => readTexture({ ...texture, w: deep() })],
    ['a picture range', () => pictureFromData(deep(), new Uint8Array(8))],
    ['a track type', () => parseTrack({ type: deep(), timeSamples: [], values: [] })],
    ['an animation index', () => parseAnims({ ['9'.repeat(1e6) + 'x']: [] })],
    ['a texture coordinate key', () => texCoordBlock(deep())],
  ];
  for (const [what, read] of cases) {
    await assert.rejects(async () => read(), (error) => error instanceof DataError && error.message.length < 200, what);
  }
});

test('ids that are no text or number are data errors', async () => {
  const cases = [
    ['a node id', { root: { id: deep(), f: 1 } }],
    ['a skeleton id', { root: { id: 'root', f: 1, skeleton: { id: deep(), joints: [] } } }],
    ['the root id', { rId: deep(), root: { id: 'root', f: 1 } }],
  ];
  for (const [what, description] of cases) {
    await assert.rejects(readTree(createModel(description)), (error) => error instanceof DataError && /is not a key/.test(error.message), what);
  }
});

test('a version that is no short text shows by its kind and size on the version screen', async () => {
  const cases = [
    ['"9.9.9"', '9.9.9'],
    [`${'['.repeat(5000)}0${']'.repeat(5000)}`, 'a list of 1 item'],
    [`"${'9'.repeat(1e6)}"`, 'a text of 1000000 characters'],
    ['{"major":9}', 'an object of 1 key'],
  ];
  for (const [version, shown] of cases) {
    const file = packed(`{"version":${version}}`);
    await assert.rejects(readDataFile(file, '3.0.0'), (error) => error instanceof VersionMismatch && error.version === shown,
      shown);
  }
});
