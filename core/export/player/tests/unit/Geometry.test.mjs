import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import {
  decodeIndices, decodeJointIndices, decodeJointWeights, decodeNormals, decodePositions, decodeTexCoords,
  elementCount, texCoordBlock,
} from '../../src/decode/Geometry.mjs';
import { fixtureScenes, readFileForm, readSource, sourceFloats, walk } from './DecodeFixtures.mjs';

function bytesOf(write, size) {
  const bytes = new Uint8Array(size);
  write(new DataView(bytes.buffer));
  return bytes;
}

function uint16s(values) {
  return bytesOf((view) => values.forEach((value, i) => view.setUint16(i * 2, value, true)), values.length * 2);
}

test('normals from their two angles', () => {
  const cases = [
    [[0, 0], [1, 0, 0]],
    [[16384, 0], [0, 1, 0]],
    [[0, 16384], [0, 0, 1]],
    [[0, 49152], [0, 0, -1]],
    [[32768, 0], [-1, 0, 0]],
  ];
  for (const [angles, expected] of cases) {
    const normal = decodeNormals(uint16s(angles), 1);
    expected.forEach((value, axis) => assert.ok(Math.abs(normal[axis] - value) <= 1e-6, `${angles}: ${normal}`));
  }
});

test('quantised texture coordinates give min and max exactly', () => {
  // Bounds whose difference does not add back exactly in floats.
  const [minU, minV, maxU, maxV] = new Float32Array([0.1, -3.3, 7.7, 12.9]);
  const header = bytesOf((view) => [minU, minV, maxU, maxV].forEach((v, i) => view.setFloat32(i * 4, v, true)), 16);
  const steps = uint16s([0, 65535, 65535, 0, 32768, 16384]);
  const coordinates = decodeTexCoords(new Uint8Array([...header, ...steps]), 3, true);
  assert.deepEqual(Array.from(coordinates.slice(0, 4)), [minU, maxV, maxU, minV]);
  assert.ok(Math.abs(coordinates[4] - (minU + (32768 * (maxU - minU)) / 65535)) < 1e-6);
  const floats = bytesOf((view) => [0.25, -8].forEach((v, i) => view.setFloat32(i * 4, v, true)), 8);
  assert.deepEqual(Array.from(decodeTexCoords(floats, 1, false)), [0.25, -8], 'a positive key reads float pairs');
  assert.deepEqual(texCoordBlock(-40), { offset: 40, quantised: true });
  assert.deepEqual(texCoordBlock(40), { offset: 40, quantised: false });
});

test('a block whose size does not match its count is a data error', () => {
  const cases = [
    ['positions', () => decodePositions(new Uint8Array(23), 2)],
    ['normals', () => decodeNormals(new Uint8Array(12), 2)],
    ['float coordinates', () => decodeTexCoords(new Uint8Array(12), 2, false)],
    ['quantised coordinates without the header', () => decodeTexCoords(new Uint8Array(8), 2, true)],
    ['indices', () => decodeIndices(new Uint8Array(5), 3, 10)],
    ['index past the vertices', () => decodeIndices(uint16s([0, 1, 3]), 3, 3)],
    ['joint indices', () => decodeJointIndices(new Uint8Array(7), 2)],
    ['joint weights', () => decodeJointWeights(new Uint8Array(16), 2)],
    ['a count of cut elements', () => elementCount(new Uint8Array(13), 12, 'positions')],
    ['texture key 0', () => texCoordBlock(0)],
    ['texture key not an integer', () => texCoordBlock(1.5)],
  ];
  for (const [name, decode] of cases) assert.throws(decode, DataError, name);
});

// Every part of every fixture against the arrays its source had.
function checkPart(block, part, chunk, where) {
  const positionBytes = block(part.vertices);
  const vertexCount = elementCount(positionBytes, 12, 'positions');
  assert.deepEqual(Array.from(decodePositions(positionBytes, vertexCount)), sourceFloats(chunk.positions), where);
  const normals = decodeNormals(block(part.normals), vertexCount);
  const expected = sourceFloats(chunk.normals);
  // Two angle steps of error at most (2π / 65536 each), for unit normals.
  expected.forEach((value, i) => assert.ok(Math.abs(normals[i] - value) < 2e-4, `${where}: normal ${i}`));
  chunk.uvSets.forEach((set, index) => {
    if (!set || part[`tc${index}`] === undefined) return;
    const { offset, quantised } = texCoordBlock(part[`tc${index}`]);
    const source = sourceFloats(set);
    const decoded = decodeTexCoords(block(offset), vertexCount, quantised);
    // A quantised coordinate lies within one step of its axis's span.
    const spans = [0, 1].map((axis) => {
      const values = source.filter((_, i) => i % 2 === axis);
      return values.reduce((a, b) => Math.max(a, b), -Infinity) - values.reduce((a, b) => Math.min(a, b), Infinity);
    });
    source.forEach((value, i) => {
      const tolerance = quantised ? spans[i % 2] / 65535 + 1e-6 : 0;
      assert.ok(Math.abs(decoded[i] - value) <= tolerance, `${where}: tc${index} ${i}`);
    });
  });
  const indexBytes = block(part.indices);
  const indices = decodeIndices(indexBytes, elementCount(indexBytes, 2, 'indices'), vertexCount);
  assert.deepEqual(Array.from(indices), chunk.indices, `${where}: indices`);
  if (part.jointIndices !== undefined) {
    assert.deepEqual(Array.from(decodeJointIndices(block(part.jointIndices), vertexCount)), chunk.joints);
    assert.deepEqual(Array.from(decodeJointWeights(block(part.jointWeights), vertexCount)),
      sourceFloats(chunk.weights));
  }
}

const scenes = fixtureScenes();
test('fixture geometry decodes to its source arrays', { skip: scenes.length ? false : 'no fixture exports' }, () => {
  let parts = 0;
  for (const scene of scenes) {
    const source = readSource(scene);
    const { document, block } = readFileForm(scene);
    for (const node of walk(document.root)) {
      for (const geometry of node.geometries ?? []) {
        const chunks = source.geometries[geometry.id];
        if (!chunks) continue;
        [geometry.data].flat().forEach((part, index) => {
          checkPart(block, part, chunks[index], `${scene} ${geometry.id}/${index}`);
          ++parts;
        });
      }
    }
  }
  assert.ok(parts > 0, 'the fixtures hold geometry');
});
