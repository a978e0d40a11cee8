import { DataError } from '../load/DataError.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { Quaternion } from '../math/Quaternion.mjs';
import { Vec3 } from '../math/Vec3.mjs';
import { findInterval } from '../decode/Tracks.mjs';
import { isObject, keyOf } from '../scene/Values.mjs';

// The joint matrices a program takes (the shaders' uSM[128]).
export const MAX_JOINT_MATRICES = 128;

function matrixList(map, key, count) {
  const list = map[key];
  if (!Array.isArray(list) || list.length !== count) throw new DataError(`skeleton "${key}" has no matrix per joint`);
  return list.map((values) => {
    if (!Array.isArray(values) || values.length !== 16 || !values.every(Number.isFinite))
      throw new DataError(`skeleton "${key}" holds a matrix that is not 16 numbers`);
    return new Mat4(values);
  });
}

function keyList(map, key, size, channels) {
  const times = Array.isArray(map[`${key}ts`]) ? map[`${key}ts`] : [];
  const values = Array.isArray(map[`${key}v`]) ? map[`${key}v`] : [];
  if (!times.every(Number.isFinite) || values.length !== times.length ||
      !values.every((row) => Array.isArray(row) && row.length === size * channels && row.every(Number.isFinite)))
    throw new DataError(`skeletal animation keys "${key}" do not match their times`);
  // Times that go back would interpolate between keys that do not enclose the frame.
  for (let i = 1; i < times.length; ++i)
    if (times[i] < times[i - 1]) throw new DataError(`skeletal animation keys "${key}" have descending times`);
  return { times, values };
}

// The key's values, or { from, to, fraction } between two keys.
function sample(track, channel, time, size) {
  const { key, fraction } = findInterval(track.times, time);
  const from = track.values[key].slice(channel * size, channel * size + size);
  if (fraction === 0) return from;
  const to = track.values[key + 1].slice(channel * size, channel * size + size);
  return { from, to, fraction };
}

function vectorAt(track, channel, time, fallback) {
  if (track.times.length === 0) return fallback;
  const value = sample(track, channel, time, 3);
  if (Array.isArray(value)) return new Vec3(...value);
  const { from, to, fraction } = value;
  return new Vec3(...from.map((v, i) => (1 - fraction) * v + fraction * to[i]));
}

function rotationAt(track, channel, time) {
  if (track.times.length === 0) return new Quaternion();
  const value = sample(track, channel, time, 4);
  if (Array.isArray(value)) return Quaternion.fromArray(value);
  return Quaternion.fromArray(value.from).slerp(Quaternion.fromArray(value.to), value.fraction);
}

// A skeleton of the node tree: joints posed by its skeletal animations at a frame, and the skinning matrices
// (joint world × inverse bind) the programs read.
export class SkeletonPose {
  constructor(map) {
    if (!isObject(map) || !Array.isArray(map.joints)) throw new DataError('a skeleton has no joint list');
    this.name = keyOf(map, 'id') ?? '';
    const count = map.joints.length;
    this.count = count;
    this.parents = Array.isArray(map.pi) && map.pi.length === count ? map.pi.map((p) => (Number.isInteger(p) ? p : -1))
      : new Array(count).fill(-1);
    this.rest = matrixList(map, 'rt', count);
    // Until the first pose the joints stand at their bind matrices.
    this.world = matrixList(map, 'bt', count);
    this.inverseBind = this.world.map((bind) => bind.clone().invert());
    this.animations = (Array.isArray(map.anims) ? map.anims : []).map((anim) => {
      if (!isObject(anim) || !Array.isArray(anim.ji)) throw new DataError('a skeletal animation has no joints');
      const channels = anim.ji.length;
      return {
        joints: anim.ji,
        translation: keyList(anim, 't', 3, channels),
        rotation: keyList(anim, 'r', 4, channels),
        scale: keyList(anim, 's', 3, channels),
      };
    });
    this.matrices = new Float32Array(Math.min(count, MAX_JOINT_MATRICES) * 16);
    for (let joint = 0; joint * 16 < this.matrices.length; ++joint) this.matrices.set(new Mat4().elements, joint * 16);
  }

  get fitsPrograms() {
    return this.count <= MAX_JOINT_MATRICES;
  }

  // Poses the joints at the frame; the skinning matrices follow.
  update(frame) {
    const local = this.rest.map((matrix) => matrix.clone());
    for (const animation of this.animations) {
      animation.joints.forEach((joint, channel) => {
        if (!Number.isInteger(joint) || joint < 0 || joint >= this.count) return;
        const t = vectorAt(animation.translation, channel, frame, new Vec3(0, 0, 0));
        const r = rotationAt(animation.rotation, channel, frame);
        const s = vectorAt(animation.scale, channel, frame, new Vec3(1, 1, 1));
        local[joint] = Mat4.compose(t, r, s);
      });
    }
    const world = this.world;
    for (let joint = 0; joint < this.count; ++joint) {
      const parent = this.parents[joint];
      // A parent listed after its child still holds its world of the previous pose.
      world[joint] = parent >= 0 && parent < this.count && parent !== joint ? world[parent].clone().multiply(local[joint]) : local[joint];
      if (joint < MAX_JOINT_MATRICES)
        this.matrices.set(world[joint].clone().multiply(this.inverseBind[joint]).elements, joint * 16);
    }
  }
}
