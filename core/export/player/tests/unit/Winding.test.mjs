// The meshes the checks draw turn their clockwise side out, as the editor's front faces: a triangle's face normal,
// normalise(cross(p2 - p0, p1 - p0)), points where the mesh's outside is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spherePayloads } from '../browser/support/shapes.mjs';
import { fixtureScenes, readSource, sourceFloats } from './DecodeFixtures.mjs';

const at = (values, index) => values.slice(index * 3, index * 3 + 3);
const minus = (a, b) => a.map((value, axis) => value - b[axis]);
const dot = (a, b) => a.reduce((sum, value, axis) => sum + value * b[axis], 0);
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

// The triangles whose face normal turns from `outside(corners)`, the direction the mesh's outside lies in there;
// degenerate triangles have no front and are passed over. Fails on a mesh without any front.
function facesTurnedIn(positions, indices, outside) {
  const turned = [];
  let fronts = 0;
  for (let first = 0; first + 2 < indices.length; first += 3) {
    const corners = indices.slice(first, first + 3);
    const [p0, p1, p2] = corners.map((index) => at(positions, index));
    const normal = cross(minus(p2, p0), minus(p1, p0));
    if (dot(normal, normal) === 0) continue;
    ++fronts;
    if (dot(normal, outside(corners)) <= 0) turned.push(first / 3);
  }
  assert.ok(fronts > 0, 'the mesh has triangles');
  return turned;
}

test('every fixture mesh turns its clockwise side the way its normals point', { skip: fixtureScenes().length === 0 }, () => {
  let meshes = 0;
  for (const scene of fixtureScenes()) {
    for (const [id, chunks] of Object.entries(readSource(scene).geometries)) {
      chunks.forEach((chunk, index) => {
        const normals = sourceFloats(chunk.normals);
        const outside = (corners) => corners.map((corner) => at(normals, corner)).reduce((a, b) => a.map((v, i) => v + b[i]));
        const turned = facesTurnedIn(sourceFloats(chunk.positions), chunk.indices, outside);
        assert.deepEqual(turned.slice(0, 5), [], `${scene} ${id} chunk ${index}: ${turned.length} triangles turned in`);
        ++meshes;
      });
    }
  }
  assert.ok(meshes > 0, 'the fixtures hold meshes');
});

test('the checks\' sphere turns its clockwise side away from its centre', () => {
  const sphere = spherePayloads();
  const positions = Array.from(new Float32Array(sphere.positions.buffer, sphere.positions.byteOffset, sphere.positions.length / 4));
  const indices = Array.from(new Uint16Array(sphere.indices.buffer, sphere.indices.byteOffset, sphere.indices.length / 2));
  const middle = (corners) => corners.map((corner) => at(positions, corner)).reduce((a, b) => a.map((v, i) => v + b[i]));
  assert.deepEqual(facesTurnedIn(positions, indices, middle), []);
});
