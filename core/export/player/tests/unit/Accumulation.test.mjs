import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Mat4 } from '../../src/math/Mat4.mjs';
import { ACCUMULATED_FRAMES, jitterProjection } from '../../src/render/Renderer.mjs';

const [WIDTH, HEIGHT] = [800, 600];

// Where a point of view space lands on screen, in pixels.
function pixel(projection, point) {
  const e = projection.elements;
  const clip = [0, 1, 3].map((row) => e[row] * point[0] + e[4 + row] * point[1] + e[8 + row] * point[2] + e[12 + row]);
  return [(clip[0] / clip[2]) * (WIDTH / 2), (clip[1] / clip[2]) * (HEIGHT / 2)];
}

test('the jittered frames sample 16 distinct sub-pixel positions whose mean is the pixel centre', () => {
  for (const projection of [Mat4.perspective(0.7, WIDTH / HEIGHT, 0.1, 1000), Mat4.orthographic(-4, 4, -3, 3, 0.1, 1000)]) {
    const point = [0.5, 0.25, -20];
    const base = pixel(projection, point);
    const offsets = [];
    for (let frame = 0; frame < ACCUMULATED_FRAMES; ++frame) {
      const moved = pixel(jitterProjection(projection, frame, WIDTH, HEIGHT), point);
      offsets.push([moved[0] - base[0], moved[1] - base[1]]);
    }
    assert.equal(new Set(offsets.map((offset) => offset.map((v) => v.toFixed(4)).join())).size, ACCUMULATED_FRAMES);
    for (const axis of [0, 1]) {
      const mean = offsets.reduce((sum, offset) => sum + offset[axis], 0) / ACCUMULATED_FRAMES;
      assert.ok(Math.abs(mean) < 1e-4, `mean offset ${mean}`);
      assert.ok(offsets.every((offset) => Math.abs(offset[axis]) < 0.5), 'an offset leaves the pixel');
    }
  }
});

test('under an orthographic projection near and far points move by the same sub-pixel offset', () => {
  const projection = Mat4.orthographic(-4, 4, -3, 3, 0.1, 1000);
  for (let frame = 0; frame < ACCUMULATED_FRAMES; ++frame) {
    const jittered = jitterProjection(projection, frame, WIDTH, HEIGHT);
    const shift = (z) => {
      const [a, b] = [pixel(projection, [1, 1, z]), pixel(jittered, [1, 1, z])];
      return [b[0] - a[0], b[1] - a[1]];
    };
    const [near, far] = [shift(-1), shift(-900)];
    assert.ok(Math.abs(near[0] - far[0]) < 1e-3 && Math.abs(near[1] - far[1]) < 1e-3, `frame ${frame}: ${near} ≠ ${far}`);
  }
});
