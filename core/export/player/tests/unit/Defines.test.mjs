import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defineLines, maskBits } from '../../src/gl/Defines.mjs';

const bit = (k) => 2 ** k;

test('a mask gives one define line per set bit, low bits first, past bit 31 too', () => {
  const cases = [
    { defs: 0, extra: [], lines: [] },
    { defs: bit(0) + bit(25) + bit(31) + bit(32) + bit(40), extra: [], lines: ['D0', 'D25', 'D31', 'D32', 'D40'] },
    { defs: 0x6, extra: [], lines: ['D1', 'D2'] },
    { defs: bit(31), extra: [], lines: ['D31'] },
    { defs: bit(39) + bit(1), extra: [], lines: ['D1', 'D39'] },
  ];
  for (const { defs, extra, lines } of cases) {
    assert.equal(defineLines(defs, extra), lines.map((name) => `#define ${name}\n`).join(''), `defs ${defs}`);
  }
});

test('the player\'s own bits merge with the mask, each once and in order', () => {
  const cases = [
    { defs: bit(1), extra: [40, 22], lines: ['D1', 'D22', 'D40'] },
    { defs: bit(22) + bit(38), extra: [22, 25, 23], lines: ['D22', 'D23', 'D25', 'D38'] },
    { defs: 0, extra: [38], lines: ['D38'] },
  ];
  for (const { defs, extra, lines } of cases) {
    assert.equal(defineLines(defs, extra), lines.map((name) => `#define ${name}\n`).join(''), `defs ${defs}`);
  }
});

test('a mask that is no whole non-negative number sets no bit', () => {
  for (const defs of [-1, NaN, Infinity, undefined, 'x']) assert.deepEqual(maskBits(defs), [], String(defs));
});
