import * as MathUtil from './MathUtil.mjs';

export { MathUtil };
export { Vec3 } from './Vec3.mjs';
export { Quaternion } from './Quaternion.mjs';
export { Mat3 } from './Mat3.mjs';
export { Mat4 } from './Mat4.mjs';
export { Color } from './Color.mjs';
export { Box3 } from './Box3.mjs';
export { Ray } from './Ray.mjs';
