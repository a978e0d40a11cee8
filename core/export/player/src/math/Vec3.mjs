export class Vec3 {
  constructor(x = 0, y = 0, z = 0) {
    this.x = x;
    this.y = y;
    this.z = z;
  }

  static fromArray(array, offset = 0) {
    return new Vec3(array[offset], array[offset + 1], array[offset + 2]);
  }

  toArray() {
    return [this.x, this.y, this.z];
  }

  set(x, y, z) {
    this.x = x;
    this.y = y;
    this.z = z;
    return this;
  }

  copy(v) {
    return this.set(v.x, v.y, v.z);
  }

  clone() {
    return new Vec3(this.x, this.y, this.z);
  }

  add(v) {
    return this.set(this.x + v.x, this.y + v.y, this.z + v.z);
  }

  sub(v) {
    return this.set(this.x - v.x, this.y - v.y, this.z - v.z);
  }

  scale(s) {
    return this.set(this.x * s, this.y * s, this.z * s);
  }

  // this + v × s
  addScaled(v, s) {
    return this.set(this.x + v.x * s, this.y + v.y * s, this.z + v.z * s);
  }

  dot(v) {
    return this.x * v.x + this.y * v.y + this.z * v.z;
  }

  cross(v) {
    return this.set(this.y * v.z - this.z * v.y, this.z * v.x - this.x * v.z, this.x * v.y - this.y * v.x);
  }

  length() {
    return Math.hypot(this.x, this.y, this.z);
  }

  distanceTo(v) {
    return Math.hypot(this.x - v.x, this.y - v.y, this.z - v.z);
  }

  // A zero vector stays zero rather than turning into NaN.
  normalize() {
    const length = this.length();
    return length > 0 ? this.scale(1 / length) : this;
  }

  lerp(v, t) {
    return this.set(this.x + (v.x - this.x) * t, this.y + (v.y - this.y) * t, this.z + (v.z - this.z) * t);
  }

  min(v) {
    return this.set(Math.min(this.x, v.x), Math.min(this.y, v.y), Math.min(this.z, v.z));
  }

  max(v) {
    return this.set(Math.max(this.x, v.x), Math.max(this.y, v.y), Math.max(this.z, v.z));
  }

  // As a point (w = 1) with the perspective divide.
  applyMat4(matrix) {
    const e = matrix.elements;
    const { x, y, z } = this;
    const w = e[3] * x + e[7] * y + e[11] * z + e[15];
    const scale = w !== 0 ? 1 / w : 1;
    return this.set(
      (e[0] * x + e[4] * y + e[8] * z + e[12]) * scale,
      (e[1] * x + e[5] * y + e[9] * z + e[13]) * scale,
      (e[2] * x + e[6] * y + e[10] * z + e[14]) * scale,
    );
  }

  // As a direction (w = 0).
  transformDirection(matrix) {
    const e = matrix.elements;
    const { x, y, z } = this;
    return this.set(
      e[0] * x + e[4] * y + e[8] * z,
      e[1] * x + e[5] * y + e[9] * z,
      e[2] * x + e[6] * y + e[10] * z,
    );
  }

  equals(v, tolerance = 0) {
    return Math.abs(this.x - v.x) <= tolerance && Math.abs(this.y - v.y) <= tolerance &&
      Math.abs(this.z - v.z) <= tolerance;
  }
}
