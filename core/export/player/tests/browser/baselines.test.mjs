// The static scene as a whole, compared with reviewed pictures: an environment background around a specular
// sphere, a spherical background, a textured cube with a turned, repeated and mirrored picture, the floor with its
// ground shadow, and a lightmap.
import { test, before, after } from 'node:test';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertMatchesBaseline } from './support/pixels.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';
import { useSphere } from './support/shapes.mjs';

const browser = useBrowser();
let server;
const scenes = fixtureScenes();
const skip = scenes.includes('environment') ? false : 'the web export fixtures are missing';
const GL_MIRRORED_REPEAT = 0x8370;
const GL_LUMINANCE = 6409;
const GL_UNSIGNED_BYTE = 5121;

before(async () => {
  server = await startServer({});
});
after(async () => {
  await server?.close();
});

// The texture transform the exporter writes for repeat (rx, ry) and a rotation in degrees, no offset.
export function textureMatrix(rx, ry, degrees) {
  const radians = (degrees * Math.PI) / 180;
  const [sin, cos] = [Math.sin(radians), Math.cos(radians)];
  const t = [cos * rx, sin * rx, 0.5 - (sin * rx + cos * rx) * 0.5, -sin * ry, cos * ry, 0.5 - (cos * ry - sin * ry) * 0.5];
  return [t[0], t[1], t[2], -t[3], -t[4], 1 - t[5]];
}

function firstMesh(description) {
  return description.root.children[0].geometries[0];
}

function environmentSphere(description, addBlock) {
  description.background = { mode: 0, defs: 1, color: [1, 1, 1, 1], texture: description.environment.texture };
  for (const key of ['floor', 'shadow', 'glow']) delete description[key];
  Object.assign(description.camera, { target: [0, 0, 0], dist: 6 });
  useSphere(firstMesh(description), addBlock);
  // Diffuse and specular, without the floor's clip plane.
  description.materialsDict[''].layers[0].defs = 2 ** 1 + 2 ** 2;
}

function texturedCube(description) {
  const layer = description.materialsDict.Painted.layers[0];
  layer.dcTM = textureMatrix(2, 2, 30);
  layer.dcWM = [GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT];
  description.camera.target = [0, 0, 0];
  description.camera.dist = 8;
}

// A diffuse cube on a grey background whose lightmap darkens each face from one edge to the other.
function lightmappedCube(description, addBlock) {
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
function floorWithShadow(description, addBlock) {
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

const CASES = [
  { name: 'environment-sphere', scene: 'environment', change: environmentSphere },
  { name: 'spherical-background', scene: 'background-3' },
  { name: 'textured-cube', scene: 'textured-materials', change: texturedCube },
  { name: 'floor-shadow', scene: 'two-cubes', change: floorWithShadow },
  { name: 'lightmap', scene: 'emissive-cube', change: lightmappedCube },
];

for (const { name, scene, change } of CASES) {
  test(`${name} matches its baseline`, { skip }, async (t) => {
    const { page } = await openScenePage(browser, t);
    await loadScene(page, addScene(server, name, changedScene(scene, change)));
    await assertWebGL(page);
    assertMatchesBaseline(await settledScreenshot(page), name);
  });
}
