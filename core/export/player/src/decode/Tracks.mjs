import { DataError, described } from '../load/DataError.mjs';
import { degToRad } from '../math/MathUtil.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { Quaternion } from '../math/Quaternion.mjs';
import { Vec3 } from '../math/Vec3.mjs';

// Keyed transform tracks of a node's "anims": {"<animation index>": [{"type", "inverted"?, "timeSamples",
// "values"}, ...]}. Times are in frames, angles in degrees. A track map's "type" is its name or its number (the
// index in this list).
export const TRACK_TYPES = [
  'invalid', 'translate', 'scale', 'rotateX', 'rotateY', 'rotateZ', 'rotateXYZ', 'rotateXZY', 'rotateYXZ',
  'rotateYZX', 'rotateZXY', 'rotateZYX', 'orient', 'transform',
];

const COMPONENTS = {
  translate: 3, scale: 3, rotateX: 1, rotateY: 1, rotateZ: 1, rotateXYZ: 3, rotateXZY: 3, rotateYXZ: 3,
  rotateYZX: 3, rotateZXY: 3, rotateZYX: 3, orient: 4, transform: 16,
};

const AXES = { rotateX: new Vec3(1, 0, 0), rotateY: new Vec3(0, 1, 0), rotateZ: new Vec3(0, 0, 1) };

function typeName(type) {
  const name = typeof type === 'number' ? TRACK_TYPES[type] : type;
  if (typeof name !== 'string' || !Object.hasOwn(COMPONENTS, name))
    throw new DataError(`an animation track's type (${described(type)}) is unknown`);
  return name;
}

function finiteList(list, what) {
  if (!Array.isArray(list) || !list.every((value) => typeof value === 'number' && Number.isFinite(value)))
    throw new DataError(`animation track "${what}" is not a list of finite numbers`);
  return Float64Array.from(list);
}

// The checked track: {type (its name), inverted, times, values, components}.
export function parseTrack(map) {
  if (map === null || typeof map !== 'object') throw new DataError('an animation track is not an object');
  const type = typeName(map.type);
  const components = COMPONENTS[type];
  const times = finiteList(map.timeSamples, 'timeSamples');
  const values = finiteList(map.values, 'values');
  if (values.length !== times.length * components)
    throw new DataError(`${type} track has ${values.length} values for ${times.length} keys`);
  for (let i = 1; i < times.length; ++i)
    if (times[i] < times[i - 1]) throw new DataError(`${type} track has descending times`);
  return { type, inverted: map.inverted === true, times, values, components };
}

// Animation index → checked tracks.
export function parseAnims(anims) {
  const tracks = new Map();
  if (anims === undefined) return tracks;
  if (anims === null || typeof anims !== 'object' || Array.isArray(anims))
    throw new DataError('"anims" is not a map of animations');
  for (const [key, list] of Object.entries(anims)) {
    if (!/^(0|[1-9][0-9]*)$/.test(key)) throw new DataError(`an "anims" key (${described(key)}) is no animation index`);
    if (!Array.isArray(list)) throw new DataError('an "anims" entry is not a list of tracks');
    tracks.set(Number(key), list.map(parseTrack));
  }
  return tracks;
}

// The key before the time and the fraction towards the next; held outside the keys. A time equal to a key
// after the first gives the key before it with fraction 1.
export function findInterval(times, time) {
  let low = 0;
  let high = times.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (times[middle] < time) low = middle + 1;
    else high = middle;
  }
  if (low === times.length) return { key: times.length - 1, fraction: 0 };
  if (low === 0) return { key: 0, fraction: 0 };
  const before = times[low - 1];
  return { key: low - 1, fraction: (time - before) / (times[low] - before) };
}

// The key's components, lerped towards the next key's.
function lerpedKey(track, time) {
  const { key, fraction } = findInterval(track.times, time);
  const n = track.components;
  const result = Array.from(track.values.subarray(key * n, key * n + n));
  if (fraction > 0) {
    for (let i = 0; i < n; ++i) result[i] = (1 - fraction) * result[i] + fraction * track.values[key * n + n + i];
  }
  return result;
}

function orientAt(track, time) {
  const { key, fraction } = findInterval(track.times, time);
  const value = Quaternion.fromArray(track.values, key * 4);
  if (fraction > 0) value.slerp(Quaternion.fromArray(track.values, key * 4 + 4), fraction);
  return track.inverted ? value.invert() : value;
}

// Euler tracks turn about their name's axes in order (the matrices multiply in reverse); an inverted one
// negates the angles and turns in the reverse order.
function eulerOrder(type, inverted) {
  const letters = type.slice(-3);
  return inverted ? letters : [...letters].reverse().join('');
}

// The track's transform at the time (in frames). A track without keys is the identity.
export function evaluateTrack(track, time) {
  if (track.times.length === 0) return new Mat4();
  const { type, inverted } = track;
  if (type === 'orient') return Mat4.fromQuaternion(orientAt(track, time));
  const value = lerpedKey(track, time);
  switch (type) {
  case 'translate': {
    const [x, y, z] = inverted ? value.map((v) => -v) : value;
    return new Mat4().translate(new Vec3(x, y, z));
  }
  case 'scale': {
    const [x, y, z] = inverted ? value.map((v) => 1 / v) : value;
    return new Mat4().scale(new Vec3(x, y, z));
  }
  case 'rotateX':
  case 'rotateY':
  case 'rotateZ':
    return new Mat4().rotate(degToRad(inverted ? -value[0] : value[0]), AXES[type]);
  case 'transform': {
    const matrix = new Mat4(value);
    return inverted ? matrix.invert() : matrix;
  }
  default: {
    const [x, y, z] = value.map((v) => degToRad(inverted ? -v : v));
    return Mat4.fromQuaternion(Quaternion.fromEuler(x, y, z, eulerOrder(type, inverted)));
  }
  }
}

// A node's tracks of one animation, multiplied in list order.
export function evaluateTracks(tracks, time) {
  const product = new Mat4();
  for (const track of tracks) product.multiply(evaluateTrack(track, time));
  return product;
}
