import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { DataError } from '../../src/load/DataError.mjs';
import { inflatedSize } from '../../src/load/DeflateSize.mjs';
import { inflate, inflateStream, inflateWithZlib } from '../../src/load/Inflate.mjs';
import { blockStreams, fixtureDataFiles, loadZlib } from '../support/fixtures.mjs';

const Zlib = loadZlib();
const paths = [
  ['DecompressionStream', (bytes, cap) => inflate(bytes, cap)],
  ['zlib.js', async (bytes, cap) => inflateWithZlib(bytes, cap, Zlib)],
];

const text = Buffer.from('the quick brown fox '.repeat(50));

test('every fixture stream, and stored and fixed-code ones, inflate through both paths to the bytes of Node\'s zlib',
  async () => {
    const files = fixtureDataFiles();
    assert.ok(files.length > 0, 'the fixture exports exist');
    const all = [
      { where: 'stored blocks', bytes: zlib.deflateSync(text, { level: 0 }) },
      { where: 'fixed codes', bytes: zlib.deflateSync(text, { strategy: zlib.constants.Z_FIXED }) },
    ];
    for (const { scene, description, data } of files) {
      const json = zlib.inflateSync(description);
      all.push({ where: `${scene} description`, bytes: description });
      for (const { offset, bytes } of blockStreams(data, JSON.parse(json))) all.push({ where: `${scene} at ${offset}`, bytes });
    }
    assert.ok(all.length > 2 + 2 * files.length, 'the fixtures hold blocks');
    for (const { where, bytes } of all) {
      const expected = zlib.inflateSync(bytes);
      assert.equal(inflatedSize(bytes, expected.length), expected.length, `${where}: the walked size`);
      for (const [name, run] of paths) {
        const actual = await run(bytes, expected.length);
        assert.deepEqual(Buffer.from(actual), expected, `${where} through ${name}`);
      }
    }
  });

const sample = zlib.deflateSync(text);
function withByte(bytes, at, value) {
  const copy = Buffer.from(bytes);
  copy[at < 0 ? copy.length + at : at] = value;
  return copy;
}

test('damaged streams and outputs past the cap are data errors on both paths', async () => {
  const cases = [
    ['a wrong Adler-32', withByte(sample, -1, sample.at(-1) ^ 1), 1000],
    ['a cut stream', sample.subarray(0, sample.length - 6), 1000],
    ['a bad header', withByte(sample, 0, 0x00), 1000],
    ['more than the cap', sample, 999],
  ];
  for (const [what, bytes, cap] of cases) {
    for (const [name, run] of paths) {
      await assert.rejects(run(bytes, cap), DataError, `${what} through ${name}`);
    }
  }
});

// A zlib stream of `count` MiB of zeros, about 1 KiB per MiB: one flushed raw piece repeated (its matches only
// reach back over zeros), a final empty block, and the Adler-32 of that many zeros.
function zeroStream(count) {
  const mebibyte = 1 << 20;
  const piece = zlib.deflateRawSync(Buffer.alloc(mebibyte), { finishFlush: zlib.constants.Z_FULL_FLUSH });
  const size = count * mebibyte;
  const adler = Buffer.alloc(4);
  adler.writeUInt32BE(((size % 65521) * 65536 + 1) >>> 0);
  return { size, parts: [Buffer.from([0x78, 0x9c]), ...Array(count).fill(piece), Buffer.from([0x03, 0x00]), adler] };
}

test('a stream inflating to 1 GiB stops soon after the cap, reading little of its input', async () => {
  const small = zeroStream(3);
  assert.equal(zlib.inflateSync(Buffer.concat(small.parts)).length, small.size, 'the zero stream is sound');

  const { parts } = zeroStream(1024);
  let pulled = 0;
  const source = new ReadableStream({
    pull(controller) {
      if (pulled === parts.length) controller.close();
      else controller.enqueue(new Uint8Array(parts[pulled++]));
    },
  });
  await assert.rejects(inflateStream(source, 4 << 20), DataError);
  assert.ok(pulled < 64, `read ${pulled} of ${parts.length} pieces`);
});

test('both paths stop at the cap: a stream damaged only past it fails on its size', async () => {
  const { parts } = zeroStream(64);
  // The header and 32 MiB of zeros, with neither the final block nor the checksum.
  const cut = Buffer.concat(parts.slice(0, 33));
  for (const [name, run] of paths) {
    await assert.rejects(run(cut, 4 << 20), (error) => error instanceof DataError && /more than/.test(error.message),
      name);
  }
});

// A description stream's dynamic codes sit in its first bytes; a flipped bit there often leaves a code zlib refuses
// as over-subscribed or incomplete, which zlib.js would read all the same. The browsers' inflater is zlib, as Node's.
test('every one-bit flip in the codes of a fixture description fails on the fallback exactly where zlib fails', (t) => {
  const files = fixtureDataFiles();
  if (!files.length) {
    t.skip('the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)');
    return;
  }
  const failure = (inflater) => {
    try {
      inflater();
      return null;
    } catch (error) {
      return error;
    }
  };
  for (const { scene, description } of files) {
    for (let at = 0; at < Math.min(96, description.length); ++at) {
      for (let bit = 0; bit < 8; ++bit) {
        const bytes = new Uint8Array(description);
        bytes[at] ^= 1 << bit;
        const expected = failure(() => zlib.inflateSync(bytes));
        const actual = failure(() => inflateWithZlib(bytes, 1 << 20, Zlib));
        const where = `${scene}, byte ${at}, bit ${bit}`;
        assert.equal(actual === null, expected === null, `${where}: ${(expected ?? actual)?.message}`);
        if (actual) assert.ok(actual instanceof DataError, `${where}: ${actual.message}`);
      }
    }
  }
});
