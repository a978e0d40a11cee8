import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { DataError } from '../../src/load/DataError.mjs';
import { inflate, inflateStream, inflateWithZlib } from '../../src/load/Inflate.mjs';
import { blockStreams, fixtureDataFiles, loadZlib } from '../support/fixtures.mjs';

const Zlib = loadZlib();
const paths = [
  ['DecompressionStream', (bytes, cap) => inflate(bytes, cap)],
  ['zlib.js', async (bytes, cap) => inflateWithZlib(bytes, cap, Zlib)],
];

test('every fixture stream inflates through both paths to the bytes of Node\'s zlib', async () => {
  const files = fixtureDataFiles();
  assert.ok(files.length > 0, 'the fixture exports exist');
  let streams = 0;
  for (const { scene, description, data } of files) {
    const json = zlib.inflateSync(description);
    const all = [{ offset: 'description', bytes: description }, ...blockStreams(data, JSON.parse(json))];
    for (const { offset, bytes } of all) {
      const expected = zlib.inflateSync(bytes);
      for (const [name, run] of paths) {
        const actual = await run(bytes, expected.length);
        assert.deepEqual(Buffer.from(actual), expected, `${scene} at ${offset} through ${name}`);
      }
      ++streams;
    }
  }
  assert.ok(streams > files.length, 'the fixtures hold blocks');
});

const sample = zlib.deflateSync(Buffer.from('the quick brown fox '.repeat(50)));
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
