import { Vec3 } from './Vec3.mjs';

// Axis-aligned; empty while min > max, so the first point expands it to itself.
export class Box3 {
  constructor(min = new Vec3(Infinity, Infinity, Infinity), max = new Vec3(-Infinity, -Infinity, -Infinity)) {
    this.min = min;
    this.max = max;
  }

  // The six numbers min x, y, z, max x, y, z.
  static fromArray(array) {
    return new Box3(Vec3.fromArray(array, 0), Vec3.fromArray(array, 3));
  }

  clone() {
    return new Box3(this.min.clone(), this.max.clone());
  }

  makeEmpty() {
    this.min.set(Infinity, Infinity, Infinity);
    this.max.set(-Infinity, -Infinity, -Infinity);
    return this;
  }

  isEmpty() {
    return this.max.x < this.min.x || this.max.y < this.min.y || this.max.z < this.min.z;
  }

  expandByPoint(point) {
    this.min.min(point);
    this.max.max(point);
    return this;
  }

  union(box) {
    if (!box.isEmpty()) {
      this.min.min(box.min);
      this.max.max(box.max);
    }
    return this;
  }

  center() {
    return this.min.clone().add(this.max).scale(0.5);
  }

  size() {
    return this.isEmpty() ? new Vec3() : this.max.clone().sub(this.min);
  }

  containsPoint(point) {
    return point.x >= this.min.x && point.x <= this.max.x && point.y >= this.min.y && point.y <= this.max.y &&
      point.z >= this.min.z && point.z <= this.max.z;
  }

  // The box around the eight transformed corners.
  applyMat4(matrix) {
    if (this.isEmpty()) return this;
    const corners = [];
    for (const x of [this.min.x, this.max.x])
      for (const y of [this.min.y, this.max.y])
        for (const z of [this.min.z, this.max.z]) corners.push(new Vec3(x, y, z).applyMat4(matrix));
    this.makeEmpty();
    for (const corner of corners) this.expandByPoint(corner);
    return this;
  }
}
