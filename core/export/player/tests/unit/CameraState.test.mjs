import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { MathUtil, Vec3 } from '../../src/math/index.mjs';
import {
  ViewportMode, applyFloorObstacle, cameraEye, cameraProjectionMatrix, cameraViewMatrix, clampDistance,
  clampPitch, clampYaw, readCameraState,
} from '../../src/camera/CameraState.mjs';

const near = (actual, expected, tolerance, message) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual} vs ${expected}`);

test('missing keys take the editor\'s defaults', () => {
  const state = readCameraState({});
  const expected = {
    rotationEnabled: true, zoomEnabled: true, panEnabled: true, depthOfField: false, idleAnimation: false,
    projection: 0, target: [0, 0, 0], roll: 0, pitch: 0, yaw: 0, distance: 50, fov: 42, aspect: 16 / 9,
    nearZ: 0.1, farZ: 1000, sensitivity: 1, minDistance: 0, maxDistance: 500, minYaw: 0, maxYaw: 360,
    minPitch: -90, maxPitch: 90, fStop: 1, focusDistance: 100, diaphragmBlades: 8, gamma: 1.2, idleDelay: 5,
    idleSpeed: 30,
  };
  for (const [key, value] of Object.entries(expected)) assert.deepEqual(state[key], value, key);
  assert.equal(readCameraState({ farZ: 300 }).maxDistance, 150, 'the maximum distance follows the far plane');
  assert.deepEqual([0, 1, 2].map((projection) => readCameraState({ projection }).projection), [0, 1, 1],
    'the projection index is held to the two projections');
  const groups = readCameraState({ flags: 24, depthOfField: {}, idleAnimation: { speed: -20 } });
  assert.deepEqual([groups.fStop, groups.focusDistance, groups.diaphragmBlades, groups.gamma], [1, 100, 8, 1.2]);
  assert.deepEqual([groups.idleDelay, groups.idleSpeed], [5, -20]);
});

test('flag bits switch navigation, depth of field and the idle animation', () => {
  const keys = ['rotationEnabled', 'zoomEnabled', 'panEnabled', 'depthOfField', 'idleAnimation'];
  const cases = [[0, []], [1, [0]], [2, [1]], [4, [2]], [8, [3]], [16, [4]], [31, [0, 1, 2, 3, 4]]];
  for (const [flags, on] of cases) {
    const state = readCameraState({ flags });
    keys.forEach((key, bit) => assert.equal(state[key], on.includes(bit), `flags ${flags}: ${key}`));
  }
});

test('"rotation" is roll, pitch, yaw, held to the limits', () => {
  const state = readCameraState({ rotation: [15, 30, 270], minPitch: -10, maxPitch: 20 });
  assert.deepEqual([state.roll, state.pitch, state.yaw], [15, 20, 270]);
});

// The editor's camera tests hold these rows.
test('yaw is normalised and held to its limits, wrapping ranges included', () => {
  const cases = [
    ['above a full turn', 0, 360, 370, 10],
    ['negative', 0, 360, -90, 270],
    ['above the range', 30, 90, 100, 90],
    ['below the range', 30, 90, 10, 30],
    ['nearer the upper limit', 30, 90, 200, 90],
    ['wrapping, nearer upper', 300, 60, 100, 60],
    ['wrapping, nearer lower', 300, 60, 250, 300],
    ['wrapping, inside', 300, 60, 20, 20],
    ['equal limits pass', 45, 45, 100, 100],
    ['equal limits pass all', 45, 45, 200, 200],
  ];
  for (const [name, minYaw, maxYaw, input, expected] of cases) {
    near(clampYaw({ minYaw, maxYaw }, input), expected, 1e-4, name);
    near(readCameraState({ minYaw, maxYaw, rotation: [0, 0, input] }).yaw, expected, 1e-4, `${name} from a map`);
  }
});

test('pitch with crossed limits gives the lower up to it and the upper above', () => {
  const cases = [[-60, 10], [5, 10], [10, 10], [10.5, 5], [80, 5]];
  for (const [input, expected] of cases) assert.equal(clampPitch({ minPitch: 10, maxPitch: 5 }, input), expected);
  assert.equal(clampPitch({ minPitch: -90, maxPitch: 90 }, 90), 89.9, 'never straight up');
});

test('distance is held to its limits and half the far plane', () => {
  const cases = [
    [{ farZ: 600, maxDistance: 500, minDistance: 0 }, 450, 300],
    [{ farZ: 2000, maxDistance: 500, minDistance: 0 }, 800, 500],
    [{ farZ: 1000, maxDistance: 500, minDistance: 10 }, 5, 10],
    [{ farZ: 1000, maxDistance: 500, minDistance: 0 }, 120, 120],
  ];
  for (const [state, input, expected] of cases) assert.equal(clampDistance(state, input), expected);
});

test('a floor that stops the camera raises the target and the eye', () => {
  const nearZ = 0.5;
  const eyeAtTheFloor = MathUtil.radToDeg(Math.asin((2 * nearZ - 5) / 25));
  const cases = [
    ['target on the ground', [3, 4, 0], 10, 2 * nearZ, 10],
    ['eye below the floor', [0, 0, 5], -30, 5, eyeAtTheFloor],
    ['both raised', [3, 4, 0], -30, 2 * nearZ, 0],
    ['eye above the floor', [0, 0, 5], -5, 5, -5],
  ];
  for (const [name, target, pitch, targetZ, expectedPitch] of cases) {
    const state = applyFloorObstacle(readCameraState({ target, rotation: [0, pitch, 0], nearZ, dist: 25 }));
    assert.deepEqual(state.target.slice(0, 2), target.slice(0, 2), name);
    near(state.target[2], targetZ, 1e-9, name);
    near(state.pitch, expectedPitch, 1e-3, name);
    assert.ok(cameraEye(state).z >= 2 * nearZ - 1e-9, `${name}: eye above the floor`);
  }
});

test('the view looks from the eye at the target', () => {
  const state = readCameraState({ target: [1, 2, 3], rotation: [20, 30, 60], dist: 10 });
  const eye = cameraEye(state);
  near(eye.distanceTo(new Vec3(1, 2, 3)), 10, 1e-9, 'eye at the distance');
  const target = new Vec3(1, 2, 3).applyMat4(cameraViewMatrix(state));
  assert.ok(target.equals(new Vec3(0, 0, -10), 1e-4), `target on -z: ${target.toArray()}`);
  const level = readCameraState({ rotation: [0, 0, 0], dist: 5 });
  const up = new Vec3(0, 0, 1).applyMat4(cameraViewMatrix(level));
  assert.ok(up.y > 0 && Math.abs(up.x) < 1e-6, 'z is up on the screen without roll');
});

test('at the camera\'s aspect every viewport mode shows exactly the camera\'s frame', () => {
  // The frame's corner at depth 10: the vertical field of view spans its height, the aspect its width.
  for (const map of [{ fov: 40, aspect: 4 / 3 }, { fov: 60, aspect: 0.5 }, { fov: 30, aspect: 1 }]) {
    for (const projection of [0, 1]) {
      const state = readCameraState({ ...map, projection, dist: 10, nearZ: 1, farZ: 100 });
      const halfHeight = Math.tan(MathUtil.degToRad(map.fov) / 2) * 10;
      const corner = new Vec3(halfHeight * map.aspect, halfHeight, -10);
      for (const mode of Object.values(ViewportMode)) {
        const projected = corner.clone().applyMat4(cameraProjectionMatrix(state, map.aspect, mode));
        assert.ok(projected.equals(new Vec3(1, 1, projected.z), 1e-6),
          `${JSON.stringify(map)} projection ${projection} mode ${mode}: ${projected.toArray()}`);
      }
    }
  }
});

test('the viewport mode names the canvas side that spans the frame\'s side of that name', () => {
  // A 4:3 frame of 40 degrees; its top edge and right edge at depth 1, on canvases wider and narrower than it.
  const state = readCameraState({ fov: 40, aspect: 4 / 3, nearZ: 0.5, farZ: 100 });
  const top = Math.tan(MathUtil.degToRad(20));
  const right = top * 4 / 3;
  const cases = [
    { name: 'larger side of a wide canvas: the width', mode: ViewportMode.LARGER, aspect: 2, spans: 'width' },
    { name: 'larger side of a tall canvas: the height', mode: ViewportMode.LARGER, aspect: 0.5, spans: 'height' },
    { name: 'smaller side of a wide canvas: the height', mode: ViewportMode.SMALLER, aspect: 2, spans: 'height' },
    { name: 'smaller side of a tall canvas: the width', mode: ViewportMode.SMALLER, aspect: 0.5, spans: 'width' },
    { name: 'height', mode: ViewportMode.HEIGHT, aspect: 2, spans: 'height' },
    { name: 'height on a tall canvas', mode: ViewportMode.HEIGHT, aspect: 0.5, spans: 'height' },
    { name: 'width', mode: ViewportMode.WIDTH, aspect: 2, spans: 'width' },
    { name: 'width on a tall canvas', mode: ViewportMode.WIDTH, aspect: 0.5, spans: 'width' },
  ];
  for (const { name, mode, aspect, spans } of cases) {
    const projection = cameraProjectionMatrix(state, aspect, mode);
    const edge = spans === 'width' ? new Vec3(right, 0, -1).applyMat4(projection).x
      : new Vec3(0, top, -1).applyMat4(projection).y;
    near(edge, 1, 1e-6, name);
    // Pixels stay square: the other side follows the canvas's aspect.
    near(projection.elements[5] / projection.elements[0], aspect, 1e-9, `${name}: square pixels`);
  }
});

test('degenerate lenses still give finite projections', () => {
  const cases = [
    { projection: 1, dist: 0 },
    { fov: 0 },
    { projection: 1, fov: 0 },
    { aspect: 0 },
    { projection: 1, aspect: 0 },
    { aspect: 1e30 },
    { nearZ: 5, farZ: 5 },
    { fov: 179, nearZ: 1e30, farZ: 1e30 },
  ];
  for (const map of cases) {
    const state = readCameraState(map);
    for (const aspect of [state.aspect, 0, 1e30, NaN]) {
      for (const mode of Object.values(ViewportMode)) {
        const matrix = cameraProjectionMatrix(state, aspect, mode);
        assert.ok(matrix.elements.every(Number.isFinite), `${JSON.stringify(map)} aspect ${aspect} mode ${mode}`);
      }
    }
  }
});

test('the projection puts the top of the field of view at the top edge', () => {
  const state = readCameraState({ fov: 60, nearZ: 1, farZ: 100 });
  const top = new Vec3(0, Math.tan(Math.PI / 6) * 10, -10).applyMat4(cameraProjectionMatrix(state, 2));
  near(top.y, 1, 1e-6, 'top edge');
  const ortho = readCameraState({ projection: 1, fov: 90, dist: 4, nearZ: 1, farZ: 100 });
  const corner = new Vec3(8, 4, -50).applyMat4(cameraProjectionMatrix(ortho, 2));
  assert.ok(corner.equals(new Vec3(1, 1, corner.z), 1e-6), `orthographic half height tan(fov / 2) × distance`);
});

test('malformed camera maps are data errors', () => {
  const cases = [null, [], { dist: '50' }, { rotation: [0, 1] }, { target: [0, 0, 'x'] }, { depthOfField: 3 },
    { flags: null }, { idleAnimation: { delay: true } }];
  for (const map of cases) assert.throws(() => readCameraState(map), DataError, JSON.stringify(map));
});
