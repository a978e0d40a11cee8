import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { Mat4, MathUtil, Vec3 } from '../../src/math/index.mjs';
import {
  TRACK_TYPES, evaluateTrack, evaluateTracks, findInterval, parseAnims, parseTrack,
} from '../../src/decode/Tracks.mjs';
import { fixtureScenes, readFileForm, walk } from './DecodeFixtures.mjs';

const X = new Vec3(1, 0, 0), Y = new Vec3(0, 1, 0), Z = new Vec3(0, 0, 1);
const rotation = (degrees, axis) => new Mat4().rotate(MathUtil.degToRad(degrees), axis);
const product = (...matrices) => matrices.reduce((a, b) => a.clone().multiply(b));
const track = (type, timeSamples, values, inverted = false) =>
  parseTrack({ type, timeSamples, values, ...(inverted ? { inverted } : {}) });

function assertMatrix(actual, expected, message) {
  actual.elements.forEach((value, index) =>
    assert.ok(Math.abs(value - expected.elements[index]) <= 1e-5,
      `${message}: [${index}] ${value} vs ${expected.elements[index]}`));
}

// The editor's track tests hold these numbers (AnimationTrackTest.cpp).
test('intervals hold outside the keys and take the key before an equal time', () => {
  const times = [0, 1, 2, 2, 5, 9];
  const cases = [
    [0.5, 0, 0.5], [1.5, 1, 0.5], [3, 3, 1 / 3], [2, 1, 1], [8, 4, 0.75], [5, 3, 1], [9, 4, 1], [12, 5, 0],
    [-1, 0, 0], [0, 0, 0], [1, 0, 1], [4.5, 3, 2.5 / 3],
  ];
  for (const [time, key, fraction] of cases) {
    const at = findInterval(times, time);
    assert.equal(at.key, key, `time ${time}`);
    assert.ok(Math.abs(at.fraction - fraction) < 1e-12, `time ${time}`);
  }
});

test('each track type evaluates as the editor does', () => {
  const s45 = Math.sin(Math.PI / 4), s30 = Math.sin(Math.PI / 6), c30 = Math.cos(Math.PI / 6);
  const matrix = new Mat4().rotate(MathUtil.degToRad(30), Y).translate(new Vec3(1, 2, 3)).scale(new Vec3(2, 2, 2));
  const cases = [
    ['translate midway', track('translate', [0, 10], [0, 0, 0, 10, 0, 0]), 5, new Mat4().translate(new Vec3(5, 0, 0))],
    ['translate before the first key', track('translate', [0, 10], [0, 0, 0, 10, 0, 0]), -3, new Mat4()],
    ['translate after the last key', track('translate', [0, 10], [0, 0, 0, 10, 0, 0]), 20,
      new Mat4().translate(new Vec3(10, 0, 0))],
    ['translate inverted', track('translate', [0], [1, 2, 3], true), 0, new Mat4().translate(new Vec3(-1, -2, -3))],
    ['scale inverted', track('scale', [0], [2, 4, 0.5], true), 0, new Mat4().scale(new Vec3(0.5, 0.25, 2))],
    ['one rotateZ key held', track('rotateZ', [4], [90]), 100, rotation(90, Z)],
    ['rotateX lerps degrees', track('rotateX', [0, 2], [0, 90]), 1, rotation(45, X)],
    ['rotateY inverted', track('rotateY', [0], [30], true), 0, rotation(-30, Y)],
    ['orient inverted', track('orient', [0], [0, 0, s30, c30], true), 0, rotation(-60, Z)],
    ['orient takes the shorter arc', track('orient', [0, 10], [0, s45, 0, s45, 0, -s45, 0, -s45]), 5,
      rotation(90, Y)],
    ['orient slerps', track('orient', [0, 10], [0, 0, 0, 1, 0, s45, 0, s45]), 5, rotation(45, Y)],
    ['transform', track('transform', [0], matrix.toArray()), 0, matrix],
    ['transform inverted', track('transform', [0], matrix.toArray(), true), 0, matrix.clone().invert()],
    ['transform lerps per element', track('transform', [0, 1], [...new Mat4().toArray(), ...new Array(16).fill(3)]),
      0.5, new Mat4(new Mat4().toArray().map((v) => (v + 3) / 2))],
    ['no keys', track('rotateXYZ', [], []), 3, new Mat4()],
  ];
  for (const [name, evaluated, time, expected] of cases) assertMatrix(evaluateTrack(evaluated, time), expected, name);
});

test('Euler tracks multiply in their order table, inverted ones in reverse', () => {
  const [ax, ay, az] = [20, -35, 50];
  const [rx, ry, rz] = [rotation(ax, X), rotation(ay, Y), rotation(az, Z)];
  const [nx, ny, nz] = [rotation(-ax, X), rotation(-ay, Y), rotation(-az, Z)];
  const cases = [
    ['rotateXYZ', product(rz, ry, rx), product(nx, ny, nz)],
    ['rotateXZY', product(ry, rz, rx), product(nx, nz, ny)],
    ['rotateYXZ', product(rz, rx, ry), product(ny, nx, nz)],
    ['rotateYZX', product(rx, rz, ry), product(ny, nz, nx)],
    ['rotateZXY', product(ry, rx, rz), product(nz, nx, ny)],
    ['rotateZYX', product(rx, ry, rz), product(nz, ny, nx)],
  ];
  for (const [type, plain, inverted] of cases) {
    assertMatrix(evaluateTrack(track(type, [0], [ax, ay, az]), 0), plain, type);
    assertMatrix(evaluateTrack(track(type, [0], [ax, ay, az], true), 0), inverted, `${type} inverted`);
  }
});

test('a type by name and by number give the same track', () => {
  const values = {
    1: [1, 2, 3], 2: [2, 3, 4], 3: [30], 6: [10, 20, 30], 12: [0, 0, 0.6, 0.8], 13: new Mat4().toArray(),
  };
  for (const [number, keyValues] of Object.entries(values)) {
    const byNumber = track(Number(number), [0], keyValues);
    const byName = track(TRACK_TYPES[number], [0], keyValues);
    assert.deepEqual(byNumber, byName, TRACK_TYPES[number]);
  }
});

test('a node\'s tracks multiply in list order per animation', () => {
  const anims = parseAnims({
    0: [
      { type: 'translate', timeSamples: [0], values: [5, 0, 0] },
      { type: 'rotateZ', timeSamples: [0], values: [90] },
    ],
    2: [{ type: 4, inverted: true, timeSamples: [0, 10], values: [0, 90] }],
  });
  assert.deepEqual([...anims.keys()], [0, 2]);
  const moved = new Vec3(1, 0, 0).applyMat4(evaluateTracks(anims.get(0), 0));
  assert.ok(moved.equals(new Vec3(5, 1, 0), 1e-6), 'rotated first, then translated');
  assertMatrix(evaluateTracks(anims.get(2), 5), rotation(-45, Y), 'inverted by number');
  assertMatrix(evaluateTracks([], 0), new Mat4(), 'no tracks');
  assert.equal(parseAnims(undefined).size, 0);
});

test('malformed tracks are data errors', () => {
  const good = { type: 'rotateX', timeSamples: [0, 1], values: [0, 1] };
  const cases = [
    ['unknown name', { ...good, type: 'spin' }],
    ['type 0', { ...good, type: 0 }],
    ['type 14', { ...good, type: 14 }],
    ['inherited name', { ...good, type: 'constructor' }],
    ['too few values', { ...good, values: [0] }],
    ['too many values', { ...good, type: 'translate' }],
    ['NaN time', { ...good, timeSamples: [0, NaN] }],
    ['infinite value', { ...good, values: [0, Infinity] }],
    ['string value', { ...good, values: [0, '1'] }],
    ['no list', { ...good, timeSamples: 3 }],
    ['descending times', { ...good, timeSamples: [2, 1] }],
    ['not an object', null],
  ];
  for (const [name, map] of cases) assert.throws(() => parseTrack(map), DataError, name);
  for (const anims of [[], null, { x: [] }, { '01': [] }, { 0: {} }])
    assert.throws(() => parseAnims(anims), DataError, JSON.stringify(anims));
});

const scenes = fixtureScenes();
const skip = scenes.length ? false : 'no fixtures';
test('every fixture track parses and evaluates to finite matrices', { skip }, () => {
  let tracks = 0;
  for (const scene of scenes) {
    const { document } = readFileForm(scene);
    for (const owner of [...walk(document.root), document.camera ?? {}]) {
      for (const list of parseAnims(owner.anims).values()) {
        for (const time of [-1, 0, 0.5, 1e6]) {
          assert.ok(evaluateTracks(list, time).elements.every(Number.isFinite), `${scene} ${owner.id}`);
        }
        tracks += list.length;
      }
    }
  }
  assert.ok(tracks > 0, 'the fixtures hold tracks');
});
