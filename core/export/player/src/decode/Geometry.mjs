import { DataError, described } from '../load/DataError.mjs';
import { readFloats } from './Bytes.mjs';

// Readers of the inflated geometry blocks. Each checks the block's size against the count it must hold
// before reading a byte; every number is little-endian.

const ANGLE_PER_STEP = Math.PI / 32768;
const QUANTISED_HEADER = 16;

function expectSize(bytes, size, what) {
  if (bytes.length !== size) throw new DataError(`${what} block holds ${bytes.length} bytes, not ${size}`);
}

function view(bytes) {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
}

// The number of whole elements a block holds: the positions block tells the vertex count, the index block
// the index count.
export function elementCount(bytes, elementSize, what) {
  if (bytes.length % elementSize !== 0) throw new DataError(`${what} block of ${bytes.length} bytes is cut short`);
  return bytes.length / elementSize;
}

// Three floats a vertex.
export function decodePositions(bytes, vertexCount) {
  expectSize(bytes, vertexCount * 12, 'positions');
  return readFloats(bytes, vertexCount * 3);
}

// Two 16-bit angles a vertex, steps of a full turn: θ about z from x, φ up from the xy plane.
export function decodeNormals(bytes, vertexCount) {
  expectSize(bytes, vertexCount * 4, 'normals');
  const data = view(bytes);
  const normals = new Float32Array(vertexCount * 3);
  for (let i = 0; i < vertexCount; ++i) {
    const theta = data.getUint16(i * 4, true) * ANGLE_PER_STEP;
    const phi = data.getUint16(i * 4 + 2, true) * ANGLE_PER_STEP;
    normals[i * 3] = Math.cos(theta) * Math.cos(phi);
    normals[i * 3 + 1] = Math.sin(theta) * Math.cos(phi);
    normals[i * 3 + 2] = Math.sin(phi);
  }
  return normals;
}

// A "tc" value is the block's offset, negated when the block is quantised.
export function texCoordBlock(value) {
  if (!Number.isSafeInteger(value) || value === 0) throw new DataError(`a texture coordinate key (${described(value)}) is no offset`);
  return { offset: Math.abs(value), quantised: value < 0 };
}

// Float pairs, or when quantised min u, min v, max u, max v and then 16-bit steps between them.
export function decodeTexCoords(bytes, vertexCount, quantised) {
  if (!quantised) {
    expectSize(bytes, vertexCount * 8, 'texture coordinates');
    return readFloats(bytes, vertexCount * 2);
  }
  expectSize(bytes, QUANTISED_HEADER + vertexCount * 4, 'quantised texture coordinates');
  const [minU, minV, maxU, maxV] = readFloats(bytes.subarray(0, QUANTISED_HEADER), 4);
  const minimum = [minU, minV];
  const maximum = [maxU, maxV];
  const data = view(bytes);
  const coordinates = new Float32Array(vertexCount * 2);
  for (let i = 0; i < vertexCount * 2; ++i) {
    const axis = i & 1;
    const step = data.getUint16(QUANTISED_HEADER + i * 2, true);
    // The last step is the maximum itself, which min + (max - min) need not give back in floats.
    coordinates[i] = step === 65535 ? maximum[axis]
      : minimum[axis] + (step * (maximum[axis] - minimum[axis])) / 65535;
  }
  return coordinates;
}

// 16-bit indices, each checked against the vertex count: an index past the vertices would read outside the
// buffers the GPU draws from.
export function decodeIndices(bytes, indexCount, vertexCount) {
  expectSize(bytes, indexCount * 2, 'indices');
  const data = view(bytes);
  const indices = new Uint16Array(indexCount);
  for (let i = 0; i < indexCount; ++i) {
    indices[i] = data.getUint16(i * 2, true);
    if (indices[i] >= vertexCount) throw new DataError(`index ${indices[i]} is past the ${vertexCount} vertices`);
  }
  return indices;
}

// Four joint bytes a vertex, as floats for the attribute (WebGL 1 has no integer attributes).
export function decodeJointIndices(bytes, vertexCount) {
  expectSize(bytes, vertexCount * 4, 'joint indices');
  return Float32Array.from(bytes);
}

// Four floats a vertex.
export function decodeJointWeights(bytes, vertexCount) {
  expectSize(bytes, vertexCount * 16, 'joint weights');
  return readFloats(bytes, vertexCount * 4);
}
