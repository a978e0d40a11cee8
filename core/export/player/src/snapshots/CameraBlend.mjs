import { clampPitch, clampYaw } from '../camera/CameraState.mjs';

// A camera crossfade: numbers and vectors go straight from one state to the other, the yaw along the circle.

// The signed turn from one yaw to another that stays inside the camera's yaw range: the shorter way round when
// the whole circle is allowed, else along the allowed arc (which may pass through 0).
export function yawTurn(limits, from, to) {
  const { minYaw, maxYaw } = limits;
  if (minYaw === maxYaw || maxYaw - minYaw >= 360) return ((((to - from) % 360) + 540) % 360) - 180;
  const along = (yaw) => ((((yaw - minYaw) % 360) + 360) % 360);
  return along(to) - along(from);
}

// From one value to another: numbers and lists of them in between, anything else at the end.
export function mix(from, to, amount) {
  if (Array.isArray(from)) return from.map((value, i) => mix(value, to[i], amount));
  return typeof from === 'number' && typeof to === 'number' ? from + (to - from) * amount : amount < 1 ? from : to;
}

// A change (amount in [0, 1]) moving `camera` from its present state to `to`.
export function cameraBlend(camera, to) {
  const from = { ...camera };
  const turn = yawTurn(to, from.yaw, to.yaw);
  return (amount) => {
    for (const key of Object.keys(to)) camera[key] = mix(from[key], to[key], amount);
    camera.yaw = amount >= 1 ? to.yaw : clampYaw(camera, from.yaw + turn * amount);
    camera.pitch = clampPitch(camera, camera.pitch);
  };
}
