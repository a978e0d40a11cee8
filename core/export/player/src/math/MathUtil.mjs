const DEGREES_PER_RADIAN = 180 / Math.PI;

export function degToRad(degrees) {
  return degrees / DEGREES_PER_RADIAN;
}

export function radToDeg(radians) {
  return radians * DEGREES_PER_RADIAN;
}

// NaN stays NaN: callers that take outside numbers check them first.
export function clamp(value, minimum, maximum) {
  return Math.min(Math.max(value, minimum), maximum);
}

export function lerp(a, b, t) {
  return (1 - t) * a + t * b;
}

// out = a × b for square column-major matrices of the size (out may be a or b).
export function multiplySquare(size, a, b, out) {
  const left = Array.from(a);
  const right = Array.from(b);
  for (let column = 0; column < size; ++column) {
    for (let row = 0; row < size; ++row) {
      let sum = 0;
      for (let k = 0; k < size; ++k) sum += left[k * size + row] * right[column * size + k];
      out[column * size + row] = sum;
    }
  }
  return out;
}

export function elementsNear(a, b, tolerance) {
  return a.length === b.length && a.every((value, index) => Math.abs(value - b[index]) <= tolerance);
}
