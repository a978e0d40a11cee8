import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { decodeRgbe, floatsToBytes, rgbeScale } from '../../src/decode/Rgbe.mjs';

test('RGBE pixels are byte × 2^(e − 136), black when e is 0', () => {
  const cases = [
    [[128, 64, 0, 136], [128, 64, 0]],
    [[128, 64, 32, 129], [1, 0.5, 0.25]],
    [[255, 255, 255, 0], [0, 0, 0]],
    [[1, 2, 3, 146], [1024, 2048, 3072]],
  ];
  for (const [pixel, expected] of cases) assert.deepEqual(Array.from(decodeRgbe(new Uint8Array(pixel))), expected);
  assert.equal(rgbeScale(0), 0);
  assert.equal(decodeRgbe(new Uint8Array(8)).length, 6, 'three floats a pixel');
  assert.throws(() => decodeRgbe(new Uint8Array(7)), DataError, 'a pixel cut short');
});

test('floats go to 8 bits clamped to [0, 1]', () => {
  assert.deepEqual(Array.from(floatsToBytes(new Float32Array([-1, 0, 0.5, 1, 7, NaN, Infinity]))),
    [0, 0, 128, 255, 255, 0, 255]);
});
