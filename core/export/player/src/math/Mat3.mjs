import { elementsNear, multiplySquare } from './MathUtil.mjs';

const IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1];

// Column-major 3 × 3, mainly the normal matrix of a model-view matrix.
export class Mat3 {
  constructor(values = IDENTITY) {
    this.elements = new Float32Array(values);
  }

  static fromMat4(matrix) {
    const e = matrix.elements;
    return new Mat3([e[0], e[1], e[2], e[4], e[5], e[6], e[8], e[9], e[10]]);
  }

  // The inverse transpose of the upper 3 × 3: normals stay perpendicular under non-uniform scale.
  static normalMatrix(matrix) {
    return Mat3.fromMat4(matrix).invert().transpose();
  }

  clone() {
    return new Mat3(this.elements);
  }

  identity() {
    this.elements.set(IDENTITY);
    return this;
  }

  multiplyMatrices(a, b) {
    multiplySquare(3, a.elements, b.elements, this.elements);
    return this;
  }

  multiply(matrix) {
    return this.multiplyMatrices(this, matrix);
  }

  transpose() {
    const e = this.elements;
    [e[1], e[3]] = [e[3], e[1]];
    [e[2], e[6]] = [e[6], e[2]];
    [e[5], e[7]] = [e[7], e[5]];
    return this;
  }

  determinant() {
    const [a, b, c, d, e, f, g, h, i] = this.elements;
    return a * (e * i - f * h) - d * (b * i - c * h) + g * (b * f - c * e);
  }

  // A singular matrix becomes the identity, as Mat4's does.
  invert() {
    const [a, b, c, d, e, f, g, h, i] = this.elements;
    const determinant = this.determinant();
    if (determinant === 0 || !Number.isFinite(determinant)) return this.identity();
    const adjugate = [
      e * i - f * h, c * h - b * i, b * f - c * e,
      f * g - d * i, a * i - c * g, c * d - a * f,
      d * h - e * g, b * g - a * h, a * e - b * d,
    ];
    for (let k = 0; k < 9; ++k) this.elements[k] = adjugate[k] / determinant;
    return this;
  }

  equals(matrix, tolerance = 0) {
    return elementsNear(this.elements, matrix.elements, tolerance);
  }
}
