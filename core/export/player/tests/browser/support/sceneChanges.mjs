// The scenes of the drawing checks, made from the exporter's fixtures by changing their descriptions. Each takes
// (description, addBlock) and edits the description in place.
import { useSphere } from './shapes.mjs';

const GL_MIRRORED_REPEAT = 0x8370;
const GL_LUMINANCE = 6409;
const GL_RGB = 6407;
const GL_UNSIGNED_BYTE = 5121;

export function firstLayer(description, material) {
  return description.materialsDict[material].layers[0];
}

function firstMesh(description) {
  return description.root.children[0].geometries[0];
}

// The emissive-cube fixture on a plain background, without floor and glow, looked at straight.
export function plainScene(description, color, { keepNodes = true } = {}) {
  description.background = { mode: 2, defs: 0, color: [...color, 1] };
  for (const key of ['floor', 'shadow', 'glow', 'lightmap']) delete description[key];
  description.camera.target = [0, 0, 0];
  if (!keepNodes) delete description.root.children;
}

// Emission (1, 0.5, 0) at level 100, diffuse and specular off.
export function emissiveCube(description) {
  plainScene(description, [0, 0, 0]);
  const layer = firstLayer(description, 'Glow');
  for (const key of ['dc', 'rc', 'tc', 'frT']) delete layer[key];
  layer.defs = 2 ** 3;
  layer.ec = [1, 0.5, 0, 1];
}

// A white diffuse-only cube whose irradiance is a constant grey 128.
export function greyLitCube(description, addBlock) {
  plainScene(description, [0, 0, 0]);
  const layer = firstLayer(description, 'Glow');
  for (const key of ['ec', 'rc', 'tc', 'frT']) delete layer[key];
  layer.defs = 2 ** 1;
  layer.dc = [1, 1, 1, 1];
  description.environment.color = [1, 1, 1];
  const irradiance = description.textures.find((texture) => texture.id === description.environment.diffuseTexture);
  const face = addBlock(Buffer.alloc(irradiance.w * irradiance.h * 3, 128));
  irradiance.data = new Array(6).fill(face);
}

// The emissive cube around a sphere of half its size emitting blue, both one-sided, the cube's node mirrored in x
// or not: from outside only the cube's front faces show.
export function cubeAroundSphere(mirrored) {
  return (description, addBlock) => {
    emissiveCube(description);
    description.materialsDict.Inner = structuredClone(description.materialsDict.Glow);
    firstLayer(description, 'Inner').ec = [0, 0, 1, 1];
    const inner = { id: 'inner', material: 'Inner', bb: [-0.5, -0.5, -0.5, 0.5, 0.5, 0.5] };
    useSphere(inner, addBlock, 0.5);
    const node = description.root.children[0];
    node.geometries.push(inner);
    if (mirrored) node.s = [-1, 1, 1];
  };
}

// The emissive cube with the glow at level 100 and threshold 0, or without glow.
export function glowingCube(glow) {
  return (description) => {
    emissiveCube(description);
    if (glow) description.glow = { level: 1, threshold: 0 };
  };
}

// The texture transform the exporter writes for repeat (rx, ry) and a rotation in degrees, no offset.
export function textureMatrix(rx, ry, degrees) {
  const radians = (degrees * Math.PI) / 180;
  const [sin, cos] = [Math.sin(radians), Math.cos(radians)];
  const t = [cos * rx, sin * rx, 0.5 - (sin * rx + cos * rx) * 0.5, -sin * ry, cos * ry, 0.5 - (cos * ry - sin * ry) * 0.5];
  return [t[0], t[1], t[2], -t[3], -t[4], 1 - t[5]];
}

export function environmentSphere(description, addBlock) {
  description.background = { mode: 0, defs: 1, color: [1, 1, 1, 1], texture: description.environment.texture };
  for (const key of ['floor', 'shadow', 'glow']) delete description[key];
  Object.assign(description.camera, { target: [0, 0, 0], dist: 6 });
  useSphere(firstMesh(description), addBlock);
  // Diffuse and specular, without the floor's clip plane.
  description.materialsDict[''].layers[0].defs = 2 ** 1 + 2 ** 2;
}

// The fixture's opaque RGB picture alone, turned and mirrored by its texture matrix; its other layer is a checker of
// holes over it.
export function texturedCube(description) {
  const painted = description.materialsDict.Painted;
  const format = (layer) => description.textures.find((texture) => texture.id === layer.dcT).f;
  painted.layers = painted.layers.filter((layer) => format(layer) === GL_RGB);
  const layer = painted.layers[0];
  layer.dcTM = textureMatrix(2, 2, 30);
  layer.dcWM = [GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT];
  description.camera.target = [0, 0, 0];
  description.camera.dist = 8;
}

// A diffuse cube on a grey background whose lightmap darkens each face from one edge to the other.
export function lightmappedCube(description, addBlock) {
  description.background = { mode: 2, defs: 0, color: [0.3, 0.3, 0.3, 1] };
  for (const key of ['floor', 'shadow', 'glow']) delete description[key];
  Object.assign(description.camera, { target: [0, 0, 0], dist: 8, rotation: [0, 30, 300] });
  const layer = description.materialsDict.Glow.layers[0];
  for (const key of ['ec', 'rc', 'tc', 'frT']) delete layer[key];
  layer.defs = 2 ** 1;
  const faceCorners = [0, 0, 1, 0, 1, 1, 0, 1];
  const uvs = new Float32Array(Array.from({ length: 6 }, () => faceCorners).flat());
  firstMesh(description).data.tc3 = addBlock(Buffer.from(uvs.buffer));
  const size = 16;
  const texels = Buffer.alloc(size * size);
  for (let y = 0; y < size; ++y) for (let x = 0; x < size; ++x) texels[y * size + x] = 64 + Math.round((191 * x) / (size - 1));
  description.textures.push({ id: 'L', w: size, h: size, f: GL_LUMINANCE, t: GL_UNSIGNED_BYTE, data: addBlock(texels) });
  description.lightmap = { texture: 'L' };
}

// The fixture's shadow is blank (no shadow is computed without a display); a dark disc under the cube stands in.
export function floorWithShadow(description, addBlock) {
  Object.assign(description.camera, { target: [0, 0, 0], dist: 12, rotation: [0, 35, 290] });
  const size = 64;
  const texels = Buffer.alloc(size * size);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const distance = Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2);
      texels[y * size + x] = Math.round(255 * Math.min(1, Math.max(0.2, (distance - 0.3) * 2)));
    }
  }
  description.textures.push({ id: 'S', w: size, h: size, f: GL_LUMINANCE, t: GL_UNSIGNED_BYTE, data: addBlock(texels) });
  description.shadow.texture = 'S';
}

// A floor with a specular layer, which mirrors the cube standing on it, under a plain blue background.
export function reflectingFloor(description) {
  Object.assign(description.camera, { target: [0, 0, 0], dist: 12, rotation: [0, 25, 290] });
  description.background = { mode: 2, defs: 0, color: [0.2, 0.3, 0.5, 1] };
  const floor = description.materialsDict.Floor;
  floor.flags = 2 | 4;
  Object.assign(floor.layers[0], {
    defs: 2 ** 17 + 2 ** 2,
    rc: [1, 1, 1, 1],
    tc: [1, 1, 1, 1],
    frT: firstLayer(description, '').frT,
  });
}

// A glass sphere (specular, refracting, index 1.5, a Schlick reflectance table) in front of the textured cube.
export function glassSphere(description, addBlock) {
  Object.assign(description.camera, { target: [0, 0, 0.5], dist: 9, rotation: [0, 15, 270] });
  const table = Buffer.alloc(64 * 4);
  for (let texel = 0; texel < 64; ++texel) {
    const cosine = (texel + 0.5) / 64;
    table.fill(Math.round((0.04 + 0.96 * (1 - cosine) ** 5) * 255), texel * 4, texel * 4 + 4);
  }
  description.textures.push({ id: 'F', w: 64, h: 1, f: 6408, t: GL_UNSIGNED_BYTE, data: addBlock(table) });
  // Specular, clip plane and refraction; see-through, specular and refracting.
  const layer = { name: 'Glass', defs: 2 ** 2 + 2 ** 16 + 2 ** 18, rc: [1, 1, 1, 1], tc: [1, 1, 1, 1], frT: 'F', eta: [1 / 1.5, 1] };
  description.materialsDict.Glass = { flags: 2 | 4 | 8, layers: [layer] };
  const box = [-1, -1, -1, 1, 1, 1];
  const geometry = { id: 'glass', material: 'Glass', bb: box };
  useSphere(geometry, addBlock);
  description.root.children.push({
    id: 'glass-node', name: 'Glass', f: 1, p: [0.6, -2.5, 1], r: [0, 0, 0], s: [1, 1, 1], bb: box, geometries: [geometry],
  });
}

// The emissive-cube fixture as exported (glow at level and threshold 100), seen from closer.
export function closeEmissiveCube(description) {
  Object.assign(description.camera, { target: [0, 0, 0.5], dist: 8 });
}
