// The damaged exports the browser checks load, read back with Node's zlib: each is damaged in exactly its way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import {
  HUGE_BLOCK_SIZE,
  blockStream,
  deriveVariants,
  fixtureScenes,
  geometryOf,
  packFile,
  readBlock,
  readFixture,
  splitFile,
} from '../browser/support/fixtures.mjs';
import { HOSTILE_FILES, HOSTILE_SCENE, repeatedStream } from '../browser/support/hostileFiles.mjs';

const SCENE = 'emissive-cube';
const present = fixtureScenes().includes(SCENE);
const skip = present ? false : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';

function depthOf(text) {
  let depth = 0;
  let deepest = 0;
  for (const character of text) {
    if (character === '[') deepest = Math.max(deepest, ++depth);
    else if (character === ']') --depth;
  }
  return deepest;
}

function rawInflate(stream) {
  // Without the two header bytes and the Adler-32: the deflate data alone.
  return zlib.inflateRawSync(stream.subarray(2, stream.length - 4));
}

async function inflatedSize(stream) {
  let size = 0;
  for await (const chunk of zlib.createInflate({ chunkSize: 1 << 20 }).end(stream)) size += chunk.length;
  return size;
}

test('fixture variants are damaged in exactly their own way', { skip }, async () => {
  const fixture = readFixture(SCENE);
  const variants = deriveVariants(fixture);
  const vertices = geometryOf(fixture.description).data.vertices;
  const positions = readBlock(fixture.data, vertices);

  const version = splitFile(variants.version);
  assert.equal(version.description.version, '9.9.9');
  assert.deepEqual({ ...version.description, version: fixture.description.version }, fixture.description);
  assert.ok(version.data.equals(fixture.data));

  assert.equal(variants.truncated.length, fixture.bytes.length - 1);
  assert.throws(() => splitFile(variants.truncated), /is not 8 \+/);

  const offset = splitFile(variants.offsetPastData);
  assert.ok(geometryOf(offset.description).data.vertices > offset.data.length);

  const length = splitFile(variants.lengthPastData);
  assert.throws(() => blockStream(length.data, vertices), /passes the data/);

  assert.throws(() => splitFile(variants.notJson), SyntaxError);

  const nested = splitFile(variants.deepNesting);
  assert.equal(depthOf(nested.descriptionBytes.toString('utf8')), 10000 + 1);

  const texture = splitFile(variants.hugeTexture).description.textures.find((t) => t.w === 100000);
  assert.equal(texture?.h, 100000);

  const checksum = splitFile(variants.badChecksum);
  const damaged = blockStream(checksum.data, vertices);
  assert.throws(() => zlib.inflateSync(damaged), /incorrect data check/);
  assert.ok(rawInflate(damaged).equals(positions), 'only the checksum differs');

  const huge = splitFile(variants.hugePositions);
  const stream = blockStream(huge.data, geometryOf(huge.description).data.vertices);
  assert.ok(stream.length < 2 << 20, `the gibibyte block is small compressed (${stream.length} bytes)`);
  assert.equal(await inflatedSize(stream), HUGE_BLOCK_SIZE);
});

test('every fixture splits, packs back to the same parts and holds its six shader blocks', { skip }, () => {
  for (const scene of fixtureScenes()) {
    const fixture = readFixture(scene);
    const again = splitFile(packFile(fixture.description, fixture.data));
    assert.deepEqual(again.description, fixture.description, scene);
    assert.ok(again.data.equals(fixture.data), scene);
    assert.equal(fixture.description.shaders.length, 6, scene);
    for (const offset of fixture.description.shaders) assert.ok(readBlock(fixture.data, offset).length > 0, scene);
  }
});

test('hostile files are made of sound zlib streams of the sizes they claim', { skip }, async () => {
  const parts = [[Buffer.from('head '), 1], [Buffer.from('again '), 3], [Buffer.from('tail'), 1]];
  assert.equal(zlib.inflateSync(repeatedStream(parts)).toString(), 'head again again again tail');
  const fixture = readFixture(HOSTILE_SCENE);
  const sizes = [['spacedDescription', 500 * 2 ** 20], ['longestString', 2 ** 29 - 8]];
  for (const [name, size] of sizes) {
    const file = HOSTILE_FILES[name].build(fixture);
    assert.equal(await inflatedSize(file.subarray(8, 8 + file.readUInt32LE(0))), size, name);
  }
  const children = splitFile(HOSTILE_FILES.twoMillionChildren.build(fixture)).description.root.children;
  assert.equal(children.length, fixture.description.root.children.length + 2e6);
});
