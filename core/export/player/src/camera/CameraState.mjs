import { DataError } from '../load/DataError.mjs';
import { clamp, degToRad, radToDeg } from '../math/MathUtil.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { Vec3 } from '../math/Vec3.mjs';

// The camera's state map as the editor writes it, with the editor's defaults, limits and clamps, so the page
// navigates and projects as the viewport does. The up axis is z; yaw turns about z from x, pitch rises from
// the xy plane, and the eye sits at the target plus the distance along that direction.

export const CameraFlags = Object.freeze({ ROTATE: 1, ZOOM: 2, PAN: 4, DEPTH_OF_FIELD: 8, IDLE_ANIMATION: 16 });
export const Projection = Object.freeze({ PERSPECTIVE: 0, ORTHOGRAPHIC: 1 });
// Which canvas dimension the field of view spans.
export const ViewportMode = Object.freeze({ LARGER: 0, SMALLER: 1, HEIGHT: 2, WIDTH: 3 });

const FLOAT_MAX = 3.4028234663852886e38;
const FLOAT_MIN = 1.1754943508222875e-38;
const PITCH_LIMIT = 89.9;
// Clip planes past this only overflow the 32-bit projection; the camera never travels that far (1e6).
const MAXIMUM_CLIP = 1e15;
// Whatever a map holds, the projection stays finite.
const MINIMUM_FOV = 0.01;
const MINIMUM_ASPECT = 1e-4;
const MAXIMUM_ASPECT = 1e4;
const MINIMUM_ORTHOGRAPHIC_HALF_HEIGHT = 1e-6;

function isMap(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function number(map, key, fallback) {
  if (!Object.hasOwn(map, key)) return fallback;
  const value = map[key];
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new DataError(`camera "${key}" is not a number`);
  return value;
}

function vector(map, key) {
  if (!Object.hasOwn(map, key)) return [0, 0, 0];
  const value = map[key];
  if (!Array.isArray(value) || value.length !== 3 || !value.every((v) => typeof v === 'number' && Number.isFinite(v)))
    throw new DataError(`camera "${key}" is not three numbers`);
  return value.slice();
}

function group(map, key) {
  if (!Object.hasOwn(map, key)) return null;
  if (!isMap(map[key])) throw new DataError(`camera "${key}" is not a map`);
  return map[key];
}

// The yaw in [0, 360) held to the limits; a range whose minimum lies above its maximum wraps through 0, and
// a yaw outside the range goes to the nearer limit around the circle.
export function clampYaw(state, yaw) {
  let angle = yaw % 360;
  if (angle < 0) angle += 360;
  const { minYaw, maxYaw } = state;
  if (minYaw < maxYaw) {
    if (angle < minYaw || angle > maxYaw)
      angle = (minYaw + 360 - angle) % 360 < (360 - maxYaw + minYaw) / 2 ? minYaw : maxYaw;
  } else if (minYaw > maxYaw) {
    if (angle > maxYaw && angle < minYaw) angle = angle > (minYaw + maxYaw) / 2 ? minYaw : maxYaw;
  }
  return clamp(angle, 0, 360);
}

// Crossed limits give the minimum up to it and the maximum above; never straight up or down.
export function clampPitch(state, pitch) {
  const limited = pitch <= state.minPitch ? state.minPitch : Math.min(pitch, state.maxPitch);
  return clamp(limited, -PITCH_LIMIT, PITCH_LIMIT);
}

// The distance held to its limits and to half the far plane.
export function clampDistance(state, distance) {
  if (distance <= state.minDistance) return state.minDistance;
  return Math.min(distance, state.maxDistance, state.farZ / 2);
}

// The checked state of a camera map; missing keys take the editor's defaults.
export function readCameraState(map = {}) {
  if (!isMap(map)) throw new DataError('the camera is not a map');
  const flags = number(map, 'flags', CameraFlags.ROTATE | CameraFlags.ZOOM | CameraFlags.PAN);
  const [roll, pitch, yaw] = vector(map, 'rotation');
  const farZ = clamp(number(map, 'farZ', 1000), 1, MAXIMUM_CLIP);
  const state = {
    rotationEnabled: (flags & CameraFlags.ROTATE) !== 0,
    zoomEnabled: (flags & CameraFlags.ZOOM) !== 0,
    panEnabled: (flags & CameraFlags.PAN) !== 0,
    depthOfField: (flags & CameraFlags.DEPTH_OF_FIELD) !== 0,
    idleAnimation: (flags & CameraFlags.IDLE_ANIMATION) !== 0,
    // The editor clamps the index to its two projections.
    projection: number(map, 'projection', 0) >= 1 ? Projection.ORTHOGRAPHIC : Projection.PERSPECTIVE,
    target: vector(map, 'target'),
    minYaw: clamp(number(map, 'minYaw', 0), 0, 360),
    maxYaw: clamp(number(map, 'maxYaw', 360), 0, 360),
    minPitch: clamp(number(map, 'minPitch', -90), -90, 90),
    maxPitch: clamp(number(map, 'maxPitch', 90), -90, 90),
    roll: clamp(roll, -180, 180),
    distance: clamp(number(map, 'dist', 50), 0, 1e6),
    fov: clamp(number(map, 'fov', 42), FLOAT_MIN, 179),
    aspect: clamp(number(map, 'aspect', 16 / 9), FLOAT_MIN, FLOAT_MAX),
    nearZ: clamp(number(map, 'nearZ', 0.1), 0.001, MAXIMUM_CLIP),
    farZ,
    sensitivity: clamp(number(map, 'sensitivity', 1), 0, 4),
    minDistance: clamp(number(map, 'minDistance', 0), 0, 1e6),
    maxDistance: clamp(number(map, 'maxDistance', farZ / 2), 0, 1e6),
    fStop: 1,
    focusDistance: 100,
    diaphragmBlades: 8,
    bokehRotation: 0,
    gamma: 1.2,
    idleDelay: 5,
    idleSpeed: 30,
  };
  state.yaw = clampYaw(state, yaw);
  state.pitch = clampPitch(state, pitch);
  // A far plane at the near one would divide by zero in the projection.
  if (state.farZ < state.nearZ + 0.1) state.farZ = state.nearZ + 0.1;
  const lens = group(map, 'depthOfField');
  if (lens) {
    state.fStop = clamp(number(lens, 'fStop', 1), FLOAT_MIN, FLOAT_MAX);
    state.focusDistance = clamp(number(lens, 'focusDistance', 100), FLOAT_MIN, FLOAT_MAX);
    state.diaphragmBlades = clamp(Math.trunc(number(lens, 'diaphragmBlades', 8)), 3, 32);
    state.bokehRotation = clamp(number(lens, 'bokehRotation', 0), -360, 360);
    state.gamma = clamp(number(lens, 'gamma', 1.2), FLOAT_MIN, FLOAT_MAX);
  }
  const idle = group(map, 'idleAnimation');
  if (idle) {
    state.idleDelay = clamp(number(idle, 'delay', 5), 0, 100000);
    state.idleSpeed = clamp(number(idle, 'speed', 30), -360, 360);
  }
  return state;
}

// A floor that stops the camera keeps the target and the eye at least two near distances above it.
export function applyFloorObstacle(state) {
  const floorHeight = 2 * state.nearZ;
  if (state.target[2] < floorHeight) state.target[2] = floorHeight;
  if (state.distance > 0 && state.pitch < 0) {
    const lowest = radToDeg(Math.asin(Math.max(-1, (floorHeight - state.target[2]) / state.distance)));
    state.pitch = Math.max(state.pitch, lowest);
  }
  return state;
}

export function cameraEye(state) {
  const yaw = degToRad(state.yaw);
  const pitch = degToRad(state.pitch);
  const [x, y, z] = state.target;
  return new Vec3(x, y, z).addScaled(
    new Vec3(Math.cos(yaw) * Math.cos(pitch), Math.sin(yaw) * Math.cos(pitch), Math.sin(pitch)), state.distance);
}

// The camera's world matrix: x right, y up, z from the target to the eye, placed at the eye.
export function cameraWorldMatrix(state) {
  const [sx, cx] = [Math.sin(degToRad(state.roll)), Math.cos(degToRad(state.roll))];
  const [sy, cy] = [Math.sin(degToRad(state.pitch)), Math.cos(degToRad(state.pitch))];
  const [sz, cz] = [Math.sin(degToRad(state.yaw)), Math.cos(degToRad(state.yaw))];
  const back = [cy * cz, cy * sz, sy];
  const right = [sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, -sx * cy];
  const up = [-sx * sz - cx * sy * cz, sx * cz - cx * sy * sz, cx * cy];
  const eye = cameraEye(state);
  return new Mat4([...right, 0, ...up, 0, ...back, 0, eye.x, eye.y, eye.z, 1]);
}

export function cameraViewMatrix(state) {
  return cameraWorldMatrix(state).invert();
}

// The vertical field of view in degrees that shows the camera's frame on a canvas of this aspect (width / height).
// The frame is what the editor's camera shows: its field of view spans the frame's height, and the frame is
// cameraAspect times as wide. The mode names the canvas side that spans the frame's side of the same name (the
// larger or the smaller canvas side, the height, the width), so at the camera's aspect every mode shows the
// frame exactly, as the editor's picture does.
export function verticalFov(fov, cameraAspect, canvasAspect, viewportMode = ViewportMode.LARGER) {
  const spansWidth = viewportMode === ViewportMode.WIDTH ||
    (viewportMode === ViewportMode.LARGER && canvasAspect > 1) ||
    (viewportMode === ViewportMode.SMALLER && canvasAspect < 1);
  if (!spansWidth) return fov;
  const halfWidth = Math.tan(degToRad(fov) / 2) * cameraAspect;
  return radToDeg(2 * Math.atan(halfWidth / canvasAspect));
}

function clampAspect(aspect) {
  return clamp(Number.isFinite(aspect) ? aspect : 1, MINIMUM_ASPECT, MAXIMUM_ASPECT);
}

// The projection for a canvas of this aspect in the scene's viewport mode, OpenGL clip space.
export function cameraProjectionMatrix(state, aspect = state.aspect, viewportMode = ViewportMode.HEIGHT) {
  const canvasAspect = clampAspect(aspect);
  const fov = verticalFov(Math.max(state.fov, MINIMUM_FOV), clampAspect(state.aspect), canvasAspect, viewportMode);
  const verticalRadians = degToRad(Math.max(fov, MINIMUM_FOV));
  const { nearZ, farZ } = state;
  if (state.projection === Projection.ORTHOGRAPHIC) {
    const halfHeight = Math.max(Math.tan(verticalRadians / 2) * state.distance, MINIMUM_ORTHOGRAPHIC_HALF_HEIGHT);
    const halfWidth = halfHeight * canvasAspect;
    return Mat4.orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, nearZ, farZ);
  }
  return Mat4.perspective(verticalRadians, canvasAspect, nearZ, farZ);
}
