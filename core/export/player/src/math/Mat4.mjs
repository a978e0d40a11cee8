import { elementsNear, multiplySquare } from './MathUtil.mjs';
import { Quaternion } from './Quaternion.mjs';
import { Vec3 } from './Vec3.mjs';

const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

// Column-major 4 × 4 (element [column * 4 + row]), as WebGL's uniformMatrix4fv takes it. Transforms multiply
// on the right, as the editor's matrices do: m.translate(v) is m × T(v).
export class Mat4 {
  constructor(values = IDENTITY) {
    this.elements = new Float32Array(values);
  }

  static fromArray(array, offset = 0) {
    return new Mat4(array.slice(offset, offset + 16));
  }

  toArray() {
    return Array.from(this.elements);
  }

  clone() {
    return new Mat4(this.elements);
  }

  copy(matrix) {
    this.elements.set(matrix.elements);
    return this;
  }

  identity() {
    this.elements.set(IDENTITY);
    return this;
  }

  // this = a × b (either may be this).
  multiplyMatrices(a, b) {
    multiplySquare(4, a.elements, b.elements, this.elements);
    return this;
  }

  multiply(matrix) {
    return this.multiplyMatrices(this, matrix);
  }

  premultiply(matrix) {
    return this.multiplyMatrices(matrix, this);
  }

  transpose() {
    const e = this.elements;
    for (let column = 0; column < 4; ++column) {
      for (let row = column + 1; row < 4; ++row) {
        const at = column * 4 + row;
        const mirrored = row * 4 + column;
        [e[at], e[mirrored]] = [e[mirrored], e[at]];
      }
    }
    return this;
  }

  determinant() {
    return cofactors(this.elements).determinant;
  }

  // A singular matrix becomes the identity: nothing downstream may turn into NaN.
  invert() {
    const { adjugate, determinant } = cofactors(this.elements);
    if (determinant === 0 || !Number.isFinite(determinant)) return this.identity();
    for (let i = 0; i < 16; ++i) this.elements[i] = adjugate[i] / determinant;
    return this;
  }

  translate(v) {
    const e = this.elements;
    for (let row = 0; row < 4; ++row) e[12 + row] += e[row] * v.x + e[4 + row] * v.y + e[8 + row] * v.z;
    return this;
  }

  scale(v) {
    const e = this.elements;
    for (let row = 0; row < 4; ++row) {
      e[row] *= v.x;
      e[4 + row] *= v.y;
      e[8 + row] *= v.z;
    }
    return this;
  }

  rotate(radians, axis) {
    return this.multiply(Mat4.fromQuaternion(Quaternion.fromAxisAngle(axis.clone().normalize(), radians)));
  }

  static fromQuaternion(q) {
    const r = q.toRotationColumns();
    return new Mat4([r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1]);
  }

  // Translation × rotation × scale.
  static compose(position, quaternion, scale) {
    const matrix = Mat4.fromQuaternion(quaternion).scale(scale);
    matrix.elements.set([position.x, position.y, position.z], 12);
    return matrix;
  }

  // The inverse of compose for matrices without shear; a mirrored matrix gets a negative x scale.
  decompose() {
    const e = this.elements;
    const scale = new Vec3(Math.hypot(e[0], e[1], e[2]), Math.hypot(e[4], e[5], e[6]), Math.hypot(e[8], e[9], e[10]));
    if (this.determinant() < 0) scale.x = -scale.x;
    const rotation = new Mat4(e);
    const inverse = [scale.x, scale.y, scale.z].map((s) => (s !== 0 ? 1 / s : 0));
    for (let column = 0; column < 3; ++column)
      for (let row = 0; row < 3; ++row) rotation.elements[column * 4 + row] *= inverse[column];
    return {
      position: new Vec3(e[12], e[13], e[14]),
      quaternion: Quaternion.fromMatrix(rotation),
      scale,
    };
  }

  // The view matrix of an eye looking at the target (right-handed, the eye looks down its -z).
  static lookAt(eye, target, up) {
    const back = eye.clone().sub(target).normalize();
    const right = up.clone().cross(back).normalize();
    const trueUp = back.clone().cross(right);
    return new Mat4([
      right.x, trueUp.x, back.x, 0,
      right.y, trueUp.y, back.y, 0,
      right.z, trueUp.z, back.z, 0,
      -right.dot(eye), -trueUp.dot(eye), -back.dot(eye), 1,
    ]);
  }

  // OpenGL clip space: depth -1 at near and 1 at far.
  static perspective(fovYRadians, aspect, near, far) {
    const f = 1 / Math.tan(fovYRadians / 2);
    const depth = far - near;
    return new Mat4([
      f / aspect, 0, 0, 0,
      0, f, 0, 0,
      0, 0, -(far + near) / depth, -1,
      0, 0, (-2 * far * near) / depth, 0,
    ]);
  }

  static orthographic(left, right, bottom, top, near, far) {
    const width = right - left;
    const height = top - bottom;
    const depth = far - near;
    return new Mat4([
      2 / width, 0, 0, 0,
      0, 2 / height, 0, 0,
      0, 0, -2 / depth, 0,
      -(right + left) / width, -(top + bottom) / height, -(far + near) / depth, 1,
    ]);
  }

  equals(matrix, tolerance = 0) {
    return elementsNear(this.elements, matrix.elements, tolerance);
  }
}

// The adjugate (transposed cofactors) and the determinant, in doubles.
function cofactors(m) {
  const [a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33] = m;
  const b00 = a00 * a11 - a01 * a10, b01 = a00 * a12 - a02 * a10, b02 = a00 * a13 - a03 * a10;
  const b03 = a01 * a12 - a02 * a11, b04 = a01 * a13 - a03 * a11, b05 = a02 * a13 - a03 * a12;
  const b06 = a20 * a31 - a21 * a30, b07 = a20 * a32 - a22 * a30, b08 = a20 * a33 - a23 * a30;
  const b09 = a21 * a32 - a22 * a31, b10 = a21 * a33 - a23 * a31, b11 = a22 * a33 - a23 * a32;
  const determinant = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
  const adjugate = [
    a11 * b11 - a12 * b10 + a13 * b09, a02 * b10 - a01 * b11 - a03 * b09,
    a31 * b05 - a32 * b04 + a33 * b03, a22 * b04 - a21 * b05 - a23 * b03,
    a12 * b08 - a10 * b11 - a13 * b07, a00 * b11 - a02 * b08 + a03 * b07,
    a32 * b02 - a30 * b05 - a33 * b01, a20 * b05 - a22 * b02 + a23 * b01,
    a10 * b10 - a11 * b08 + a13 * b06, a01 * b08 - a00 * b10 - a03 * b06,
    a30 * b04 - a31 * b02 + a33 * b00, a21 * b02 - a20 * b04 - a23 * b00,
    a11 * b07 - a10 * b09 - a12 * b06, a00 * b09 - a01 * b07 + a02 * b06,
    a31 * b01 - a30 * b03 - a32 * b00, a20 * b03 - a21 * b01 + a22 * b00,
  ];
  return { adjugate, determinant };
}
