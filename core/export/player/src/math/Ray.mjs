import { Vec3 } from './Vec3.mjs';

// Below this the ray runs parallel to the triangle's plane.
const PARALLEL = 1e-12;

export class Ray {
  constructor(origin = new Vec3(), direction = new Vec3(0, 0, -1)) {
    this.origin = origin;
    this.direction = direction;
  }

  // The ray through a point of normalised device coordinates (x, y in [-1, 1]), from the near to the far plane.
  static fromNdc(x, y, inverseViewProjection) {
    const near = new Vec3(x, y, -1).applyMat4(inverseViewProjection);
    const far = new Vec3(x, y, 1).applyMat4(inverseViewProjection);
    return new Ray(near, far.sub(near).normalize());
  }

  at(distance) {
    return this.origin.clone().addScaled(this.direction, distance);
  }

  applyMat4(matrix) {
    const end = this.origin.clone().add(this.direction).applyMat4(matrix);
    this.origin.applyMat4(matrix);
    this.direction.copy(end.sub(this.origin));
    return this;
  }

  // The distance along the direction (in its units) to the triangle, or null on a miss; both faces hit unless
  // backFaces is false (a face is front when its corners run counter-clockwise seen from the ray's origin).
  intersectTriangle(a, b, c, backFaces = true) {
    const edge1 = b.clone().sub(a);
    const edge2 = c.clone().sub(a);
    const p = this.direction.clone().cross(edge2);
    const determinant = edge1.dot(p);
    if (Math.abs(determinant) < PARALLEL || (!backFaces && determinant < 0)) return null;
    const inverse = 1 / determinant;
    const s = this.origin.clone().sub(a);
    const u = s.dot(p) * inverse;
    if (u < 0 || u > 1) return null;
    const q = s.cross(edge1);
    const v = this.direction.dot(q) * inverse;
    if (v < 0 || u + v > 1) return null;
    const distance = edge2.dot(q) * inverse;
    return distance >= 0 ? distance : null;
  }

  // The distance to the box's surface (0 when the origin is inside), or null on a miss.
  intersectBox(box) {
    if (box.isEmpty()) return null;
    let near = 0;
    let far = Infinity;
    for (const axis of ['x', 'y', 'z']) {
      const origin = this.origin[axis];
      const direction = this.direction[axis];
      if (direction === 0) {
        if (origin < box.min[axis] || origin > box.max[axis]) return null;
        continue;
      }
      let t1 = (box.min[axis] - origin) / direction;
      let t2 = (box.max[axis] - origin) / direction;
      if (t1 > t2) [t1, t2] = [t2, t1];
      near = Math.max(near, t1);
      far = Math.min(far, t2);
      if (near > far) return null;
    }
    return near;
  }
}
