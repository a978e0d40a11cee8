// The exporter's binary glTF fixtures loaded by three.js's GLTFLoader in Chromium: every node, mesh, material and
// texture the JSON lists is made, every picture decodes to power-of-two sides, and a frame renders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixturesFolder, glbFixtures } from './support/fixtures.mjs';

const playerRoot = fileURLToPath(new URL('../../', import.meta.url));
const nodeModules = path.resolve(process.env.MIVO_PLAYER_NODE_MODULES ?? path.join(playerRoot, 'node_modules'));

const page = `<!DOCTYPE html><html><head><meta charset="utf-8">
<script type="importmap">
{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}
</script>
</head><body><script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const renderer = new THREE.WebGLRenderer();
renderer.setPixelRatio(1);
renderer.setSize(800, 600);
document.body.appendChild(renderer.domElement);
window.loadGlb = async (url) => {
  const gltf = await new GLTFLoader().loadAsync(url);
  const { parser } = gltf;
  const json = parser.json;
  const textures = await Promise.all((json.textures ?? []).map((_, index) => parser.getDependency('texture', index)));
  const scene = new THREE.Scene();
  scene.add(new THREE.HemisphereLight(0xffffff, 0x404040, 2));
  scene.add(gltf.scene);
  const camera = gltf.cameras[0] ?? new THREE.PerspectiveCamera();
  renderer.info.reset();
  renderer.render(scene, camera);
  return {
    listed: ['nodes', 'meshes', 'materials', 'textures'].map((key) => (json[key] ?? []).length),
    made: [
      (await parser.getDependencies('node')).length,
      (await parser.getDependencies('mesh')).length,
      (await parser.getDependencies('material')).length,
      textures.length,
    ],
    sides: textures.map((texture) => [texture.image.width, texture.image.height]),
    draws: renderer.info.render.calls,
  };
};
window.pageReady = true;
</script></body></html>`;

const browser = useBrowser();
const server = useServer({
  '/fixtures': { folder: fixturesFolder() },
  '/three': { folder: path.join(nodeModules, 'three') },
  '/gltf.html': page,
});
const files = glbFixtures();
const skip = files.length > 0 ? false : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';

const isPowerOfTwo = (side) => side > 0 && (side & (side - 1)) === 0;

test('every GLB fixture loads in three.js with all its parts and renders a frame', { skip }, async (t) => {
  const { page: tab } = await browser.newPage(t);
  await tab.goto(server.url('/gltf.html'));
  await assertWebGL(tab);
  await tab.waitForFunction(() => window.pageReady === true);
  for (const { scene } of files) {
    const result = await tab.evaluate((url) => window.loadGlb(url), `/fixtures/${scene}/glb/${scene}.glb`);
    assert.deepEqual(result.made, result.listed, `${scene}: nodes, meshes, materials and textures made`);
    for (const [width, height] of result.sides)
      assert.ok(isPowerOfTwo(width) && isPowerOfTwo(height), `${scene}: a picture of ${width} x ${height}`);
    if (result.listed[1] > 0) assert.ok(result.draws > 0, `${scene}: nothing drawn`);
  }
});
