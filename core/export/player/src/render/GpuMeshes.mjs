// A geometry part's buffers in the layout the material program reads: positions and normals interleaved, then
// tangents, bitangents, UV sets 0, 1 and 3, then joint indices and weights interleaved.

// Per-vertex tangent and bitangent from the triangles of a UV set, for bump and rough layers.
export function computeTangents(part, uvSet) {
  const { positions, indices, vertexCount } = part;
  const uv = part.texCoords[uvSet] ?? part.texCoords[0];
  const tangents = new Float32Array(vertexCount * 3);
  const bitangents = new Float32Array(vertexCount * 3);
  if (!uv) {
    for (let i = 0; i < vertexCount; ++i) {
      tangents[i * 3] = 1;
      bitangents[i * 3 + 1] = 1;
    }
    return { tangents, bitangents };
  }
  for (let i = 0; i + 2 < indices.length; i += 3) {
    const [a, b, c] = [indices[i], indices[i + 1], indices[i + 2]];
    const e1 = [0, 1, 2].map((k) => positions[b * 3 + k] - positions[a * 3 + k]);
    const e2 = [0, 1, 2].map((k) => positions[c * 3 + k] - positions[a * 3 + k]);
    const du1 = uv[b * 2] - uv[a * 2];
    const dv1 = uv[b * 2 + 1] - uv[a * 2 + 1];
    const du2 = uv[c * 2] - uv[a * 2];
    const dv2 = uv[c * 2 + 1] - uv[a * 2 + 1];
    const det = du1 * dv2 - du2 * dv1;
    if (Math.abs(det) < 1e-12) continue;
    const r = 1 / det;
    for (const vertex of [a, b, c]) {
      for (let k = 0; k < 3; ++k) {
        tangents[vertex * 3 + k] += (e1[k] * dv2 - e2[k] * dv1) * r;
        bitangents[vertex * 3 + k] += (e2[k] * du1 - e1[k] * du2) * r;
      }
    }
  }
  for (const list of [tangents, bitangents]) {
    for (let i = 0; i < vertexCount; ++i) {
      const length = Math.hypot(list[i * 3], list[i * 3 + 1], list[i * 3 + 2]) || 1;
      for (let k = 0; k < 3; ++k) list[i * 3 + k] /= length;
    }
  }
  return { tangents, bitangents };
}

// Byte offsets of each stream within the part's buffer, and the whole size.
export function streamLayout(part) {
  const n = part.vertexCount;
  const layout = { positionNormal: 0, tangent: 24 * n, bitangent: 36 * n };
  let offset = 48 * n;
  for (const set of [0, 1, 3]) {
    layout[`uv${set}`] = part.texCoords[set] ? offset : -1;
    if (part.texCoords[set]) offset += 8 * n;
  }
  layout.skin = part.skin ? offset : -1;
  if (part.skin) offset += 32 * n;
  layout.size = offset;
  return layout;
}

export function meshData(part, uvSet) {
  const n = part.vertexCount;
  const layout = streamLayout(part);
  const data = new Float32Array(layout.size / 4);
  for (let i = 0; i < n; ++i) {
    data.set(part.positions.subarray(i * 3, i * 3 + 3), i * 6);
    data.set(part.normals.subarray(i * 3, i * 3 + 3), i * 6 + 3);
  }
  const { tangents, bitangents } = computeTangents(part, uvSet);
  data.set(tangents, layout.tangent / 4);
  data.set(bitangents, layout.bitangent / 4);
  for (const set of [0, 1, 3]) if (part.texCoords[set]) data.set(part.texCoords[set], layout[`uv${set}`] / 4);
  if (part.skin) {
    const at = layout.skin / 4;
    for (let i = 0; i < n; ++i) {
      data.set(part.skin.joints.subarray(i * 4, i * 4 + 4), at + i * 8);
      data.set(part.skin.weights.subarray(i * 4, i * 4 + 4), at + i * 8 + 4);
    }
  }
  return { data, layout };
}

// A vertex and an index buffer that keep the contents they are made with.
export function createStaticBuffers(gl, vertexData, indexData) {
  const vertexBuffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, vertexBuffer);
  gl.bufferData(gl.ARRAY_BUFFER, vertexData, gl.STATIC_DRAW);
  const indexBuffer = gl.createBuffer();
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indexBuffer);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indexData, gl.STATIC_DRAW);
  return { vertexBuffer, indexBuffer };
}

export function createMesh(gl, part, uvSet) {
  const { data, layout } = meshData(part, uvSet);
  const { vertexBuffer, indexBuffer } = createStaticBuffers(gl, data, part.indices);
  return { vertices: vertexBuffer, indices: indexBuffer, layout, count: part.indices.length };
}

// Points the program's attributes at the mesh's streams; attributes the part lacks read a constant 0.
export function pointAttributes(gl, attribute, mesh) {
  const { layout } = mesh;
  const streams = [
    ['aP', 3, 24, layout.positionNormal],
    ['aN', 3, 24, layout.positionNormal + 12],
    ['aT', 3, 12, layout.tangent],
    ['aB', 3, 12, layout.bitangent],
    ['aTC0', 2, 8, layout.uv0],
    ['aTC1', 2, 8, layout.uv1],
    ['aTC3', 2, 8, layout.uv3],
    ['aJI', 4, 32, layout.skin],
    ['aJW', 4, 32, layout.skin < 0 ? -1 : layout.skin + 16],
  ];
  const enabled = [];
  for (const [name, size, stride, offset] of streams) {
    const location = attribute(name);
    if (location < 0) continue;
    if (offset < 0) {
      gl.disableVertexAttribArray(location);
      gl.vertexAttrib4f(location, 0, 0, 0, 0);
      continue;
    }
    gl.enableVertexAttribArray(location);
    gl.vertexAttribPointer(location, size, gl.FLOAT, false, stride, offset);
    enabled.push(location);
  }
  return enabled;
}
