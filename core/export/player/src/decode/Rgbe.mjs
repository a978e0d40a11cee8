import { DataError } from '../load/DataError.mjs';
import { readFloatBlock } from './Bytes.mjs';

// RGBE pixels: three mantissa bytes sharing the exponent byte e, value = byte × 2^(e − 136); e 0 is black.

export function rgbeScale(exponent) {
  return exponent === 0 ? 0 : 2 ** (exponent - 136);
}

// Four bytes a pixel in, three floats a pixel out.
export function decodeRgbe(bytes) {
  if (bytes.length % 4 !== 0) throw new DataError(`RGBE block of ${bytes.length} bytes is cut short`);
  const pixels = bytes.length / 4;
  const rgb = new Float32Array(pixels * 3);
  for (let i = 0; i < pixels; ++i) {
    const scale = rgbeScale(bytes[i * 4 + 3]);
    rgb[i * 3] = bytes[i * 4] * scale;
    rgb[i * 3 + 1] = bytes[i * 4 + 1] * scale;
    rgb[i * 3 + 2] = bytes[i * 4 + 2] * scale;
  }
  return rgb;
}

// Floats to 8-bit channels, clamped to [0, 1] (NaN counts as 0), for GPUs that cannot filter float textures.
export function floatsToBytes(values) {
  const bytes = new Uint8Array(values.length);
  for (let i = 0; i < values.length; ++i) {
    const value = values[i];
    bytes[i] = value > 0 ? Math.round(Math.min(value, 1) * 255) : 0;
  }
  return bytes;
}

// A float texture for a GPU that cannot filter floats: RGB blocks hold RGBE pixels, grey and RGBA blocks raw
// floats; either way 8-bit channels, as many a pixel as the float texture has.
export function floatTextureToBytes(bytes, rgbe) {
  return floatsToBytes(rgbe ? decodeRgbe(bytes) : readFloatBlock(bytes, 'float texture'));
}
