// Geometry blocks made in the check, in the exporter's payloads: float positions, normals as two 16-bit angles
// (θ about z from x, φ up from the xy plane, steps of a full turn / 65536), 16-bit indices, float UV pairs.
const STEPS_PER_RADIAN = 32768 / Math.PI;

function angleStep(radians) {
  const turn = 2 * Math.PI;
  return Math.round((((radians % turn) + turn) % turn) * STEPS_PER_RADIAN) % 65536;
}

// A UV sphere of the radius about the origin: { positions, normals, indices, uvs } as payload bytes.
export function spherePayloads(radius = 1, rings = 32, segments = 48) {
  const positions = [];
  const normals = [];
  const uvs = [];
  for (let ring = 0; ring <= rings; ++ring) {
    const phi = Math.PI / 2 - (Math.PI * ring) / rings;
    for (let segment = 0; segment <= segments; ++segment) {
      const theta = (2 * Math.PI * segment) / segments;
      const direction = [Math.cos(theta) * Math.cos(phi), Math.sin(theta) * Math.cos(phi), Math.sin(phi)];
      positions.push(...direction.map((value) => value * radius));
      normals.push(angleStep(theta), angleStep(phi));
      uvs.push(segment / segments, ring / rings);
    }
  }
  const indices = [];
  const row = segments + 1;
  for (let ring = 0; ring < rings; ++ring) {
    for (let segment = 0; segment < segments; ++segment) {
      const a = ring * row + segment;
      const b = a + row;
      // Clockwise seen from outside, the editor's front faces.
      indices.push(a, a + 1, b, a + 1, b + 1, b);
    }
  }
  return {
    positions: Buffer.from(new Float32Array(positions).buffer),
    normals: Buffer.from(new Uint16Array(normals).buffer),
    indices: Buffer.from(new Uint16Array(indices).buffer),
    uvs: Buffer.from(new Float32Array(uvs).buffer),
  };
}

// Replaces the geometry's data by a sphere of the radius; addBlock(payload) gives offsets.
export function useSphere(geometry, addBlock, radius = 1) {
  const sphere = spherePayloads(radius);
  geometry.data = {
    vertices: addBlock(sphere.positions),
    normals: addBlock(sphere.normals),
    tc0: addBlock(sphere.uvs),
    indices: addBlock(sphere.indices),
  };
  return sphere;
}
