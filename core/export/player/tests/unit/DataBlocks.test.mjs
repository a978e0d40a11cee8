import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { DataBlocks } from '../../src/load/DataBlocks.mjs';
import { DataError } from '../../src/load/DataError.mjs';

function block(stream) {
  const header = Buffer.alloc(4);
  header.writeUInt32LE(stream.length);
  return Buffer.concat([header, stream]);
}

const first = Buffer.from('first block, twenty-eight b.');
const second = Buffer.from([1, 2, 3, 4, 5, 6, 7, 8]);
const firstBlock = block(zlib.deflateSync(first));
const part = new Uint8Array(Buffer.concat([firstBlock, block(zlib.deflateSync(second))]));
const secondOffset = firstBlock.length;

test('blocks read at their offsets through the little-endian length', async () => {
  const blocks = new DataBlocks(part);
  assert.deepEqual(Buffer.from(await blocks.read(0, first.length)), first);
  assert.deepEqual(Buffer.from(await blocks.read(secondOffset, second.length)), second);
  assert.deepEqual(Buffer.from(await blocks.readAtMost(secondOffset, 100)), second);
});

test('an offset shared by several keys inflates once until the blocks are dropped', async () => {
  const blocks = new DataBlocks(part);
  const [a, b] = await Promise.all([blocks.read(secondOffset, 8), blocks.read(secondOffset, 8)]);
  assert.equal(a, b, 'both keys get the one decoded array');
  assert.equal(await blocks.readAtMost(secondOffset, 8), a);
  blocks.drop();
  const again = await blocks.read(secondOffset, 8);
  assert.notEqual(again, a, 'a read after drop decodes again');
  assert.deepEqual(again, a);
});

test('offsets, lengths, sizes and streams that do not fit are data errors', async () => {
  // The stream itself is whole: only the length field claims a byte past the end.
  const longLength = new Uint8Array(firstBlock);
  new DataView(longLength.buffer).setUint32(0, firstBlock.length - 3, true);
  const badAdler = new Uint8Array(part);
  badAdler[badAdler.length - 1] ^= 1;
  const cases = [
    ['an offset past the data part', part, (blocks) => blocks.read(part.length, 1)],
    ['an offset whose length field passes the end', part, (blocks) => blocks.read(part.length - 3, 1)],
    ['a negative offset', part, (blocks) => blocks.read(-4, 1)],
    ['a fractional offset', part, (blocks) => blocks.read(0.5, 1)],
    ['a length past the data part', longLength, (blocks) => blocks.read(0, first.length)],
    ['a wrong Adler-32', badAdler, (blocks) => blocks.read(secondOffset, 8)],
    ['a block larger than its key needs', part, (blocks) => blocks.read(0, first.length - 1)],
    ['a block smaller than its key needs', part, (blocks) => blocks.read(0, first.length + 1)],
    ['a block over its cap', part, (blocks) => blocks.readAtMost(0, 4)],
  ];
  for (const [what, data, read] of cases) {
    await assert.rejects(read(new DataBlocks(data)), DataError, what);
  }
});

test('a key needing fewer bytes than another key sharing the block is refused', async () => {
  const blocks = new DataBlocks(part);
  await blocks.readAtMost(0, 1000);
  await assert.rejects(blocks.readAtMost(0, first.length - 1), DataError);
});
