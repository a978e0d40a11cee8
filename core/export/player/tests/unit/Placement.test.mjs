import { test } from 'node:test';
import assert from 'node:assert/strict';
import { insidePlacement, placeCallout, placePicture, snapLowEdge } from '../../src/annotations/Placement.mjs';

const VIEWPORT = [800, 600];

// The placed quad's corners in pixels from the bottom left.
function pixelBox(placement) {
  const [xx, , , yy, tx, ty] = placement;
  return [(tx - Math.abs(xx) + 1) * 400, (ty - Math.abs(yy) + 1) * 300, (tx + Math.abs(xx) + 1) * 400, (ty + Math.abs(yy) + 1) * 300];
}

test('a picture touches the frame from inside at its edges and is centred in the middle, on whole pixels', () => {
  const cases = [
    [[-1, 1], [0, 540, 60, 600]],
    [[1, -1], [740, 0, 800, 60]],
    [[0, 0], [370, 270, 430, 330]],
    // 101 pixels wide: the left edge goes to the nearest whole pixel.
    [[0, 0], [350, 270, 451, 330], [101, 60]],
  ];
  for (const [view, expected, size = [60, 60]] of cases) {
    const box = pixelBox(placePicture(VIEWPORT, 4 / 3, size, { view }));
    assert.deepEqual(box.map((value) => Math.round(value * 1000) / 1000), expected, `${view} ${size}`);
  }
});

test('a picture that resizes fits the camera frame before its scale', () => {
  const box = pixelBox(placePicture(VIEWPORT, 4 / 3, [120, 80], { view: [0, 0], resize: true, scale: 0.5 }));
  assert.deepEqual([box[2] - box[0], box[3] - box[1]].map(Math.round), [400, 267]);
});

test('the low edge snaps to the nearest pixel without a half-pixel shift', () => {
  assert.equal(snapLowEdge(0.6 - 800 + 10, 10, 800), -800 + 10);
  assert.equal(snapLowEdge(1.4 - 800 + 10, 10, 800), -798 + 10);
});

test('a callout fades past 7/8 of its distance and outside 2/3 of its angle, and a head-on view keeps it', () => {
  const callout = { offset: [0, 0], anchor: [0, 0], size: [100, 40], angle: Math.PI / 2, distance: 80, fixed: true };
  const clip = (w) => [0, 0, 0, w];
  const cases = [
    [10, [1, 0, 0], [1, 0, 0], 1],
    [75, [1, 0, 0], [1, 0, 0], 0.5],
    [80, [1, 0, 0], [1, 0, 0], null],
    // Unit vectors whose product rounds past 1 still face each other.
    [10, [1, 1e-8, 0], [1, 1e-8, 0], 1],
    [10, [1, 0, 0], [Math.SQRT1_2, Math.SQRT1_2, 0], 1],
    [10, [1, 0, 0], [0, 1, 0], 0],
  ];
  for (const [w, facing, backward, opacity] of cases) {
    const placed = placeCallout(VIEWPORT, new Array(16).fill(1), clip(w), callout, facing, backward);
    if (opacity === null || opacity === 0) assert.equal(placed, null, `${w} ${backward}`);
    else assert.ok(Math.abs(placed.opacity - opacity) < 1e-6, `${w} ${backward}: ${placed.opacity}`);
  }
});

test('a fixed-size label lies on whole pixels and takes taps inside only', () => {
  const callout = { offset: [3, 0], anchor: [0, 0], size: [101, 41], angle: Math.PI, distance: 0, fixed: true };
  const placed = placeCallout(VIEWPORT, new Array(16).fill(1), [0.001, 0, 0, 1], callout, [1, 0, 0], [1, 0, 0]);
  const left = ((placed.centre[0] - placed.half[0]) * 0.5 + 0.5) * 800;
  assert.ok(Math.abs(left - Math.round(left)) < 1e-6, `left edge ${left}`);
  assert.ok(insidePlacement([placed.half[0], 0, 0, placed.half[1], ...placed.centre], placed.centre));
  assert.ok(!insidePlacement([placed.half[0], 0, 0, placed.half[1], ...placed.centre], [placed.centre[0] + 2 * placed.half[0], 0]));
});
