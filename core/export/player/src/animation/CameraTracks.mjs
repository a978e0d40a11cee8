import { clampPitch, clampYaw } from '../camera/CameraState.mjs';
import { radToDeg } from '../math/MathUtil.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { localMatrix } from '../scene/Nodes.mjs';

// The camera's animated node holds its state in one matrix, as the editor keeps it: column 0 the right axis
// times the field of view, column 1 the up axis, column 2 the direction from the target to the eye times the
// distance, column 3 the target.

export function cameraStateMatrix(camera) {
  const rotation = localMatrix([0, 0, 0], [camera.roll, camera.pitch, camera.yaw], [1, 1, 1]).elements;
  const column = (index, length) => [0, 1, 2].map((i) => rotation[index * 4 + i] * length);
  return new Mat4([
    ...column(1, camera.fov), 0, ...column(2, 1), 0, ...column(0, camera.distance), 0, ...camera.target, 1,
  ]);
}

// Writes the matrix's state into the camera under its limits; a matrix without a direction keeps the angles.
export function applyCameraStateMatrix(camera, matrix) {
  const e = matrix.elements;
  const right = e.slice(0, 3);
  const up = e.slice(4, 7);
  const back = e.slice(8, 11);
  const length = (v) => Math.hypot(...v);
  camera.target = e.slice(12, 15);
  camera.distance = length(back);
  camera.fov = Math.min(179, Math.max(1e-6, length(right)));
  if (camera.distance >= 1e-6) {
    camera.yaw = clampYaw(camera, radToDeg(Math.atan2(back[1], back[0])));
    camera.pitch = clampPitch(camera, radToDeg(Math.atan2(back[2], Math.hypot(back[0], back[1]))));
  }
  if (length(up) > 0 && length(right) > 0) camera.roll = radToDeg(Math.atan2(-right[2] / length(right), up[2] / length(up)));
}
