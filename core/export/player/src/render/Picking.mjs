import { cameraProjectionMatrix, cameraViewMatrix } from '../camera/CameraState.mjs';
import { Mat3 } from '../math/Mat3.mjs';
import { Ray } from '../math/Ray.mjs';
import { Vec3 } from '../math/Vec3.mjs';

// The shown node whose triangles the ray through a point of normalised device coordinates meets first, or null;
// `aspect` is the drawn frame's (width / height), so the ray is the one the frame's camera casts. Each drawable's
// `shape` holds its decoded positions, indices and their box, in the node's own space.
export function pickNode(model, drawables, ndcX, ndcY, aspect) {
  if (!model?.camera || !(Math.abs(ndcX) <= 1 && Math.abs(ndcY) <= 1)) return null;
  const projection = cameraProjectionMatrix(model.camera, aspect, model.settings?.viewportMode);
  const inverse = projection.multiply(cameraViewMatrix(model.camera)).invert();
  const ray = Ray.fromNdc(ndcX, ndcY, inverse);
  let nearest = Infinity;
  let picked = null;
  for (const drawable of drawables) {
    const { node, shape } = drawable;
    if (!shape || !node.shown || Mat3.fromMat4(node.world).determinant() === 0) continue;
    // The world ray in the node's space: an affine map keeps the distance along it.
    const local = new Ray(ray.origin.clone(), ray.direction.clone()).applyMat4(node.world.clone().invert());
    const boxDistance = local.intersectBox(shape.box);
    if (boxDistance === null || boxDistance >= nearest) continue;
    const distance = nearestTriangle(local, shape, nearest);
    if (distance < nearest) {
      nearest = distance;
      picked = node;
    }
  }
  return picked;
}

// The distance to the nearest triangle closer than `limit`, else `limit`.
function nearestTriangle(ray, { positions, indices }, limit) {
  const corners = [new Vec3(), new Vec3(), new Vec3()];
  let nearest = limit;
  for (let i = 0; i + 2 < indices.length; i += 3) {
    for (let k = 0; k < 3; ++k) {
      const at = indices[i + k] * 3;
      corners[k].set(positions[at], positions[at + 1], positions[at + 2]);
    }
    const distance = ray.intersectTriangle(corners[0], corners[1], corners[2]);
    if (distance !== null && distance < nearest) nearest = distance;
  }
  return nearest;
}
