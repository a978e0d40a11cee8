import { test } from 'node:test';
import assert from 'node:assert/strict';
import { meshData, streamLayout } from '../../src/render/GpuMeshes.mjs';

const n = 4;
const uv = () => new Float32Array(n * 2);

function part(sets, skinned = false) {
  return {
    vertexCount: n,
    positions: new Float32Array(n * 3).map((_, i) => i),
    normals: new Float32Array(n * 3).map((_, i) => -i),
    texCoords: [0, 1, 2, 3].map((set) => (sets.includes(set) ? uv() : null)),
    indices: new Uint16Array([0, 1, 2, 0, 2, 3]),
    skin: skinned ? { joints: new Float32Array(n * 4).fill(7), weights: new Float32Array(n * 4).fill(0.25) } : null,
  };
}

test('streams follow one another as the material program reads them', () => {
  const cases = [
    { sets: [0], skinned: false, expected: { uv0: 48 * n, uv1: -1, uv3: -1, skin: -1, size: 56 * n } },
    { sets: [0, 1], skinned: false, expected: { uv0: 48 * n, uv1: 56 * n, uv3: -1, skin: -1, size: 64 * n } },
    { sets: [1], skinned: false, expected: { uv0: -1, uv1: 48 * n, uv3: -1, skin: -1, size: 56 * n } },
    { sets: [0, 3], skinned: true, expected: { uv0: 48 * n, uv1: -1, uv3: 56 * n, skin: 64 * n, size: 96 * n } },
    { sets: [], skinned: true, expected: { uv0: -1, uv1: -1, uv3: -1, skin: 48 * n, size: 80 * n } },
  ];
  for (const { sets, skinned, expected } of cases) {
    const layout = streamLayout(part(sets, skinned));
    assert.deepEqual({ uv0: layout.uv0, uv1: layout.uv1, uv3: layout.uv3, skin: layout.skin, size: layout.size }, expected,
      `sets ${sets}, skinned ${skinned}`);
    assert.deepEqual([layout.positionNormal, layout.tangent, layout.bitangent], [0, 24 * n, 36 * n]);
  }
});

test('positions and normals interleave, and joints and weights interleave in 32-byte records', () => {
  const { data, layout } = meshData(part([0], true), 0);
  assert.deepEqual(Array.from(data.subarray(6, 12)), [3, 4, 5, -3, -4, -5]);
  const skin = layout.skin / 4;
  assert.deepEqual(Array.from(data.subarray(skin + 8, skin + 16)), [7, 7, 7, 7, 0.25, 0.25, 0.25, 0.25]);
});
