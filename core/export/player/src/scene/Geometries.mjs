import { DataError } from '../load/DataError.mjs';
import {
  decodeIndices, decodeJointIndices, decodeJointWeights, decodeNormals, decodePositions, decodeTexCoords,
  elementCount, texCoordBlock,
} from '../decode/Geometry.mjs';
import { isObject, keyOf, numbersOf, offsetOf } from './Values.mjs';

// 16-bit indices reach 65,536 vertices at most; no block of a part needs more than this.
export const MAX_VERTICES = 65536;
// An index list of a part: a generous cap on triangles that still stops a hostile stream early.
const MAX_INDICES = 3 * 2 ** 20;

// The parts of one geometry object: "data" is one part or a list of them.
export function geometryParts(geometry) {
  if (!isObject(geometry)) throw new DataError('a geometry is not an object');
  const data = geometry.data;
  const parts = Array.isArray(data) ? data : [data];
  if (!parts.every(isObject)) throw new DataError('a geometry has no data');
  return parts;
}

// Every array of a part, decoded from its blocks and checked against each other.
export async function decodePart(part, blocks) {
  const positionBytes = await blocks.readAtMost(offsetOf(part, 'vertices'), MAX_VERTICES * 12);
  const vertexCount = elementCount(positionBytes, 12, 'positions');
  const positions = decodePositions(positionBytes, vertexCount);
  const normals = decodeNormals(await blocks.read(offsetOf(part, 'normals'), vertexCount * 4), vertexCount);
  const texCoords = [];
  for (let set = 0; set < 4; ++set) {
    if (!Object.hasOwn(part, `tc${set}`)) {
      texCoords.push(null);
      continue;
    }
    const { offset, quantised } = texCoordBlock(part[`tc${set}`]);
    const size = quantised ? 16 + vertexCount * 4 : vertexCount * 8;
    texCoords.push(decodeTexCoords(await blocks.read(offset, size), vertexCount, quantised));
  }
  const indexBytes = await blocks.readAtMost(offsetOf(part, 'indices'), MAX_INDICES * 2);
  const indices = decodeIndices(indexBytes, elementCount(indexBytes, 2, 'indices'), vertexCount);
  let skin = null;
  const skeleton = keyOf(part, 'skelId');
  if (skeleton !== null) {
    skin = {
      skeleton,
      bindMatrix: numbersOf(part, 'gbt', 16, null),
      joints: decodeJointIndices(await blocks.read(offsetOf(part, 'jointIndices'), vertexCount * 4), vertexCount),
      weights: decodeJointWeights(await blocks.read(offsetOf(part, 'jointWeights'), vertexCount * 16), vertexCount),
    };
  }
  return { vertexCount, positions, normals, texCoords, indices, skin };
}
