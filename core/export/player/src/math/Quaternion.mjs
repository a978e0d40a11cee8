// Below this the two keys are so close that sin(angle) loses its precision: interpolate linearly instead.
const NEARLY_ONE = 1 - 1.1920929e-7;

export class Quaternion {
  constructor(x = 0, y = 0, z = 0, w = 1) {
    this.x = x;
    this.y = y;
    this.z = z;
    this.w = w;
  }

  // Stored x, y, z, w.
  static fromArray(array, offset = 0) {
    return new Quaternion(array[offset], array[offset + 1], array[offset + 2], array[offset + 3]);
  }

  toArray() {
    return [this.x, this.y, this.z, this.w];
  }

  set(x, y, z, w) {
    this.x = x;
    this.y = y;
    this.z = z;
    this.w = w;
    return this;
  }

  copy(q) {
    return this.set(q.x, q.y, q.z, q.w);
  }

  clone() {
    return new Quaternion(this.x, this.y, this.z, this.w);
  }

  static fromAxisAngle(axis, radians) {
    const s = Math.sin(radians / 2);
    return new Quaternion(axis.x * s, axis.y * s, axis.z * s, Math.cos(radians / 2));
  }

  // The axis rotations multiplied in the order's letters: "ZYX" is Rz Ry Rx, which turns about x first.
  static fromEuler(xRadians, yRadians, zRadians, order = 'ZYX') {
    const rotations = {
      X: new Quaternion(Math.sin(xRadians / 2), 0, 0, Math.cos(xRadians / 2)),
      Y: new Quaternion(0, Math.sin(yRadians / 2), 0, Math.cos(yRadians / 2)),
      Z: new Quaternion(0, 0, Math.sin(zRadians / 2), Math.cos(zRadians / 2)),
    };
    const [first, second, third] = order;
    return rotations[first].multiply(rotations[second]).multiply(rotations[third]);
  }

  // this = this × q
  multiply(q) {
    const { x, y, z, w } = this;
    return this.set(
      w * q.x + x * q.w + y * q.z - z * q.y,
      w * q.y - x * q.z + y * q.w + z * q.x,
      w * q.z + x * q.y - y * q.x + z * q.w,
      w * q.w - x * q.x - y * q.y - z * q.z,
    );
  }

  dot(q) {
    return this.x * q.x + this.y * q.y + this.z * q.z + this.w * q.w;
  }

  length() {
    return Math.hypot(this.x, this.y, this.z, this.w);
  }

  normalize() {
    const length = this.length();
    if (length === 0) return this.set(0, 0, 0, 1);
    return this.set(this.x / length, this.y / length, this.z / length, this.w / length);
  }

  conjugate() {
    return this.set(-this.x, -this.y, -this.z, this.w);
  }

  // Keys need not be unit length, so the inverse divides by the squared norm.
  invert() {
    const squared = this.dot(this);
    if (squared === 0) return this;
    return this.conjugate().set(this.x / squared, this.y / squared, this.z / squared, this.w / squared);
  }

  // Towards q on the shorter arc: q is negated when the two lie more than half a turn apart.
  slerp(q, t) {
    let cosine = this.dot(q);
    let [bx, by, bz, bw] = [q.x, q.y, q.z, q.w];
    if (cosine < 0) {
      [bx, by, bz, bw] = [-bx, -by, -bz, -bw];
      cosine = -cosine;
    }
    let a = 1 - t;
    let b = t;
    if (cosine <= NEARLY_ONE) {
      const angle = Math.acos(cosine);
      const sine = Math.sin(angle);
      a = Math.sin((1 - t) * angle) / sine;
      b = Math.sin(t * angle) / sine;
    }
    return this.set(a * this.x + b * bx, a * this.y + b * by, a * this.z + b * bz, a * this.w + b * bw);
  }

  // The rotation of a matrix's upper 3 × 3 (column-major, 9 or 16 elements), whose columns are unit length.
  static fromMatrix(matrix) {
    const e = matrix.elements;
    const stride = e.length === 16 ? 4 : 3;
    const m = (row, column) => e[column * stride + row];
    const trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0) {
      const s = 0.5 / Math.sqrt(trace + 1);
      return new Quaternion((m(2, 1) - m(1, 2)) * s, (m(0, 2) - m(2, 0)) * s, (m(1, 0) - m(0, 1)) * s, 0.25 / s);
    }
    if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
      const s = 2 * Math.sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
      return new Quaternion(0.25 * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(2, 1) - m(1, 2)) / s);
    }
    if (m(1, 1) > m(2, 2)) {
      const s = 2 * Math.sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
      return new Quaternion((m(0, 1) + m(1, 0)) / s, 0.25 * s, (m(1, 2) + m(2, 1)) / s, (m(0, 2) - m(2, 0)) / s);
    }
    const s = 2 * Math.sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
    return new Quaternion((m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25 * s, (m(1, 0) - m(0, 1)) / s);
  }

  // The 3 × 3 rotation, column-major, without normalising first (as the editor's tracks evaluate it).
  toRotationColumns() {
    const { x, y, z, w } = this;
    return [
      1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),
      2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
      2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y),
    ];
  }
}
