import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Playback, playOptions, readAnimationRanges } from '../../src/animation/Playback.mjs';
import { SkeletonPose } from '../../src/animation/Skeletons.mjs';
import { applyCameraStateMatrix, cameraStateMatrix } from '../../src/animation/CameraTracks.mjs';
import { cameraBlend, yawTurn } from '../../src/snapshots/CameraBlend.mjs';
import { readCameraState } from '../../src/camera/CameraState.mjs';
import { DataError } from '../../src/load/DataError.mjs';

const near = (actual, expected, tolerance, message) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual} vs ${expected}`);

const translation = (x, y, z) => [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1];

function assertMatrix(actual, expected, message) {
  expected.forEach((value, i) => near(actual[i], value, 1e-5, `${message} [${i}]`));
}

// 24 frames at 24 per second: one second from frame 0 to 24.
const SECOND = { start: 0, end: 24, fps: 24, controlsCamera: true };

test('a playback\'s frame, weight and motion follow its delay, fade in, loop, invert and fade out', () => {
  const rows = [
    // name, options, seconds advanced, stop after (fade-out time) or null, seconds more, frame, weight, moving
    ['waiting for its delay', { delay: 0.5 }, 0.25, null, 0, 0, 0, true],
    ['halfway after its delay', { delay: 0.5 }, 1, null, 0, 12, 1, true],
    ['held at the end', {}, 2, null, 0, 24, 1, false],
    ['looping wraps', { loop: true }, 1.25, null, 0, 6, 1, true],
    ['inverted runs from the end', { invert: true }, 0.25, null, 0, 18, 1, true],
    ['inverted holds the start', { invert: true }, 3, null, 0, 0, 1, false],
    ['fading in', { fadeInTime: 0.5 }, 0.25, null, 0, 6, 0.5, true],
    ['fading out', {}, 0.25, 1, 0.25, 12, 0.75, true],
    ['faded out', {}, 0.25, 1, 1, 30, 0, false],
    ['stopped at once', {}, 0.25, 0, 0, 6, 0, false],
  ];
  for (const [name, options, first, fadeOut, more, frame, weight, moving] of rows) {
    const playback = new Playback(0, SECOND, playOptions(options));
    playback.advance(first);
    if (fadeOut !== null) playback.stop(fadeOut);
    playback.advance(more);
    near(Math.min(playback.frame, 24), Math.min(frame, 24), 1e-9, `${name}: frame`);
    near(playback.weight, weight, 1e-9, `${name}: weight`);
    assert.equal(playback.moving, moving, `${name}: moving`);
  }
});

test('play options and ranges take defaults for what is missing or bad, and refuse entries that are no objects', () => {
  assert.deepEqual(playOptions({ delay: -1, fadeInTime: 'x', loop: 1, invert: true }),
    { delay: 0, fadeInTime: 0, loop: false, invert: true });
  assert.deepEqual(readAnimationRanges([{ start: 5, end: 2, fps: 0, controlsCamera: false }, {}]), [
    { start: 5, end: 5, fps: 24, controlsCamera: false },
    { start: 0, end: 0, fps: 24, controlsCamera: true },
  ]);
  assert.throws(() => readAnimationRanges([3]), DataError);
});

// Joints chained by "pi", bind matrices translated by 1, 2, 3 ... along x and rest matrices along y.
function skeleton(parents, anims = []) {
  const count = parents.length;
  const along = (axis) => parents.map((_, joint) => translation(...[0, 1, 2].map((i) => (i === axis ? joint + 1 : 0))));
  return new SkeletonPose({ id: 'arm', joints: parents.map((_, i) => `j${i}`), pi: parents, bt: along(0), rt: along(1), anims, count });
}

test('a pose chains the joints\' matrices and skins against the inverse bind', () => {
  const pose = skeleton([-1, 0, 1]);
  assertMatrix(pose.matrices.subarray(32, 48), translation(0, 0, 0), 'identity before the first pose');
  pose.update(0);
  assertMatrix(pose.world[2].elements, translation(0, 6, 0), 'world of the third joint');
  assertMatrix(pose.matrices.subarray(32, 48), translation(-3, 6, 0), 'its skinning matrix');
});

test('a joint listed before its parent takes the parent\'s world of the previous pose', () => {
  const pose = skeleton([1, -1]);
  pose.update(0);
  assertMatrix(pose.world[0].elements, translation(2, 1, 0), 'first pose: the parent at its bind');
  pose.update(0);
  assertMatrix(pose.world[0].elements, translation(0, 3, 0), 'second pose');
});

test('skeletal keys interpolate translation and scale and turn rotations the shorter way', () => {
  const half = Math.SQRT1_2;
  const anims = [{
    ji: [0],
    tts: [0, 10], tv: [[2, 4, 6], [4, 8, 10]],
    rts: [0, 10], rv: [[0, 0, 0, 1], [0, 0, -half, -half]],
    sts: [0, 10], sv: [[1, 1, 1], [3, 3, 3]],
  }];
  const rows = [
    ['midpoint', 5, [3, 6, 8], 2, 45],
    ['before the first key', -3, [2, 4, 6], 1, 0],
    ['after the last key', 12, [4, 8, 10], 3, 90],
  ];
  for (const [name, time, position, scale, degrees] of rows) {
    const pose = skeleton([-1], anims);
    pose.update(time);
    const e = pose.world[0].elements;
    assertMatrix(e.slice(12, 15), position, `${name}: translation`);
    const radians = (degrees * Math.PI) / 180;
    assertMatrix(e.slice(0, 2), [Math.cos(radians) * scale, Math.sin(radians) * scale], `${name}: x axis`);
  }
  // Keys that do not match their times, and times that go back, are damaged data.
  const identity = [0, 0, 0, 1];
  for (const keys of [{ tts: [0], tv: [] }, { rts: [0, 10, 5], rv: [identity, identity, identity] }])
    assert.throws(() => skeleton([-1], [{ ji: [0], ...keys }]), DataError, JSON.stringify(keys));
});

test('the camera\'s state matrix keeps its pose, the yaw coming back within a turn', () => {
  const rows = [
    // target, [yaw, pitch, roll], distance, fov, yaw as it comes back (under the default range [0, 360])
    [[0, 0, 5], [270, 10, 0], 25, 40, 270],
    [[1, 2, 3], [30, -45, 60], 2, 90, 30],
    [[-5, 7, 1], [-200, 80, -120], 100, 10, 160],
    [[0, 0, 0], [400, 5, 170], 0.5, 1, 40],
  ];
  for (const [target, [yaw, pitch, roll], distance, fov, back] of rows) {
    const camera = { ...readCameraState({}), target, yaw, pitch, roll, distance, fov };
    const result = readCameraState({});
    applyCameraStateMatrix(result, cameraStateMatrix(camera));
    assertMatrix(result.target, target, 'target');
    near(result.yaw, back, 1e-3, 'yaw');
    near(result.pitch, pitch, 1e-3, 'pitch');
    near(result.roll, roll, 1e-3, 'roll');
    near(result.distance, distance, 1e-5 * distance, 'distance');
    near(result.fov, fov, 1e-5 * fov, 'fov');
  }
});

test('a camera crossfade turns the shorter way, or along the allowed yaw range', () => {
  const rows = [
    // minYaw, maxYaw, from, to, turn, yaw halfway
    [0, 360, 350, 10, 20, 0],
    [0, 360, 10, 350, -20, 0],
    [0, 360, 90, 270, -180, 0],
    [0, 0, 300, 20, 80, 340],
    [20, 340, 330, 30, -300, 180],
    [300, 60, 310, 50, 100, 0],
    [300, 60, 50, 310, -100, 0],
  ];
  for (const [minYaw, maxYaw, from, to, turn, halfway] of rows) {
    const limits = { minYaw, maxYaw };
    near(yawTurn(limits, from, to), turn, 1e-9, `${minYaw}..${maxYaw} from ${from} to ${to}`);
    const camera = { ...readCameraState({}), ...limits, yaw: from };
    const blend = cameraBlend(camera, { ...camera, yaw: to });
    blend(0.5);
    near(camera.yaw % 360, halfway, 1e-9, `halfway from ${from} to ${to}`);
    blend(1);
    assert.equal(camera.yaw, to);
  }
});

test('an animation that controls the camera moves it along its tracks; one that does not leaves it', async () => {
  const { Animator } = await import('../../src/animation/Animator.mjs');
  const { readNodeTree } = await import('../../src/scene/Nodes.mjs');
  const state = { ...readCameraState({}), yaw: 30, pitch: 20, distance: 8 };
  const keyAt = (target) => Array.from(cameraStateMatrix({ ...state, target }).elements);
  const track = { type: 'transform', timeSamples: [0, 24], values: [...keyAt([0, 0, 0]), ...keyAt([10, 0, 0])] };
  for (const [controlsCamera, target] of [[true, [5, 0, 0]], [false, [1, 2, 3]]]) {
    const model = {
      description: { animations: [{ ...SECOND, controlsCamera }], camera: { anims: { 0: [track] } } },
      tree: await readNodeTree({ id: 'root' }),
      skeletons: new Map(),
      camera: { ...state, target: [1, 2, 3] },
    };
    const animator = new Animator(model);
    animator.play(0, {});
    animator.advance(0.5);
    assertMatrix(model.camera.target, target, `controlsCamera ${controlsCamera}: target`);
    near(model.camera.yaw, 30, 1e-3, 'yaw');
    near(model.camera.distance, 8, 1e-4, 'distance');
  }
});

test('a camera animation fading in blends from the camera as it was, so the weights of its frames do not compound', async () => {
  const { Animator } = await import('../../src/animation/Animator.mjs');
  const { readNodeTree } = await import('../../src/scene/Nodes.mjs');
  const state = { ...readCameraState({}), yaw: 30, pitch: 20, distance: 8 };
  const keyAt = (target) => Array.from(cameraStateMatrix({ ...state, target }).elements);
  // Held at x = 10 throughout, faded in over 2 s: the target is the fade's share of the way there, frame by frame.
  const track = { type: 'transform', timeSamples: [0, 24], values: [...keyAt([10, 0, 0]), ...keyAt([10, 0, 0])] };
  const model = {
    description: { animations: [{ ...SECOND, controlsCamera: true }], camera: { anims: { 0: [track] } } },
    tree: await readNodeTree({ id: 'root' }),
    skeletons: new Map(),
    camera: { ...state, target: [0, 0, 0] },
  };
  const animator = new Animator(model);
  animator.play(0, { fadeInTime: 2 });
  for (const [seconds, x] of [[0.5, 2.5], [0.5, 5], [0.5, 7.5]]) {
    animator.advance(seconds);
    near(model.camera.target[0], x, 1e-4, `target after a fade of ${x / 10}`);
  }
});
