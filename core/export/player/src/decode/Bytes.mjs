import { DataError } from '../load/DataError.mjs';

// Little-endian 32-bit floats from the start of the bytes; the caller has checked the size.
export function readFloats(bytes, count) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const values = new Float32Array(count);
  for (let i = 0; i < count; ++i) values[i] = data.getFloat32(i * 4, true);
  return values;
}

// Every float of a block that holds only floats.
export function readFloatBlock(bytes, what) {
  if (bytes.length % 4 !== 0) throw new DataError(`${what} block of ${bytes.length} bytes is cut short`);
  return readFloats(bytes, bytes.length / 4);
}
