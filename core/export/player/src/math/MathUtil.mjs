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
