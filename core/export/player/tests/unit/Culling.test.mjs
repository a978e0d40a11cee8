import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Mat4 } from '../../src/math/Mat4.mjs';
import { boxVisible } from '../../src/render/Renderer.mjs';

// A camera at the origin looking down -z.
const viewProjection = Mat4.perspective(Math.PI / 2, 1, 0.1, 100);

function node(position, box = [-1, -1, -1, 1, 1, 1]) {
  return { box, world: new Mat4([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, ...position, 1]) };
}

test('a box is drawn unless all its corners lie beyond one side of the view volume', () => {
  const cases = [
    ['in front', [0, 0, -10], true],
    ['behind the eye', [0, 0, 10], false],
    ['far to the left', [-50, 0, -10], false],
    ['far above', [0, 50, -10], false],
    ['beyond the far plane', [0, 0, -200], false],
    ['across the left edge', [-10.5, 0, -10], true],
    ['around the eye', [0, 0, 0], true],
  ];
  for (const [where, position, visible] of cases) assert.equal(boxVisible(viewProjection, node(position)), visible, where);
  assert.equal(boxVisible(viewProjection, node([0, 0, 10], null)), true, 'a node without a box');
});
