import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crossfade } from '../../src/decode/Crossfade.mjs';

test('crossfade eases in and out with its exponent', () => {
  const cases = [
    [0.25, 1, 0.25],
    [0.25, 2, 0.125],
    [0.75, 2, 0.875],
    [0.5, 3, 0.5],
    [1, 2, 1],
    [0, 2, 0],
    [0.25, undefined, 0.25],
    [-2, 2, 0],
    [3, 2, 1],
  ];
  for (const [t, exponent, expected] of cases)
    assert.ok(Math.abs(crossfade(t, exponent) - expected) < 1e-12, `a(${t}) with e ${exponent}`);
});
