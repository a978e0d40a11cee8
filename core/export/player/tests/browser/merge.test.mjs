// merge(url) of a second fixture adds its root under the scene root and draws it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes, readFixture } from './support/fixtures.mjs';
import { assertColor, decodePng, nearColor, probe } from './support/pixels.mjs';
import { emissiveCube, firstLayer } from './support/sceneChanges.mjs';
import {
  addScene, changedScene, loadScene, openScenePage, settledPictureWhen, settledScreenshot,
} from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const needed = ['emissive-cube', 'two-cubes', 'note'];
// A pixel of the merged cyan cubes, and one inside the merged note's frame over the scene's cube.
const CYAN_CUBE = [530, 300];
const NOTE = [400, 285];
const skip = needed.every((scene) => fixtureScenes().includes(scene)) ? false : 'the web export fixtures are missing';

// Pixels that are neither the black background nor the orange cube.
function otherPixels(screenshot) {
  const { data } = decodePng(screenshot);
  let count = 0;
  for (let at = 0; at < data.length; at += 4) {
    const black = data[at] < 16 && data[at + 1] < 16 && data[at + 2] < 16;
    const orange = data[at] > 128 && data[at + 2] < 64;
    if (!black && !orange) count += 1;
  }
  return count;
}

test('merge of a second fixture adds its root under the scene root and draws its meshes', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  server.set('/two-cubes.mivoDat', { bytes: changedScene('two-cubes') });
  await loadScene(page, addScene(server, 'merge-base', changedScene('emissive-cube', emissiveCube)));
  await assertWebGL(page);
  const before = otherPixels(await settledScreenshot(page));
  const result = await page.evaluate(async () => {
    const viewer = document.querySelector('.mivo-viewport').mivo;
    const children = viewer.root.children.length;
    const merged = await viewer.merge('/two-cubes.mivoDat');
    const added = viewer.root.children.slice(children);
    return {
      merged,
      added: added.map((node) => ({ name: node.name, parent: node.parent === viewer.root })),
      grandchildren: added.flatMap((node) => node.children.map((child) => child.name)),
    };
  });
  const mergedRoot = readFixture('two-cubes').description.root;
  assert.deepEqual(result, {
    merged: true,
    added: [{ name: mergedRoot.name ?? '', parent: true }],
    grandchildren: mergedRoot.children.map((child) => child.name),
  });
  const after = otherPixels(await settledScreenshot(page));
  assert.ok(after > before, `the merged cubes drew no pixel (${before} before, ${after} after)`);
});

// The two-cubes fixture with emissive cyan cubes beside the scene's orange one.
function cyanCubesAside(description, addBlock) {
  const layer = firstLayer(description, '');
  for (const key of ['dc', 'rc', 'tc', 'frT']) delete layer[key];
  layer.defs = 2 ** 3;
  layer.ec = [0, 0.5, 1, 1];
  for (const child of description.root.children) child.p = [3, 0, 0];
  // The meshes' blocks again at the end of the data part, where the scene's own data part has none.
  const { data } = readFixture('two-cubes');
  const moved = new Map();
  for (const child of description.root.children) {
    for (const geometry of child.geometries) {
      for (const key of ['vertices', 'normals', 'indices']) {
        const offset = geometry.data[key];
        if (!moved.has(offset)) {
          const stream = data.subarray(offset + 4, offset + 4 + data.readUInt32LE(offset));
          moved.set(offset, addBlock(zlib.inflateSync(stream)));
        }
        geometry.data[key] = moved.get(offset);
      }
    }
  }
}

const viewerMerge = (page, url) => page.evaluate((dataUrl) => document.querySelector('.mivo-viewport').mivo.merge(dataUrl), url);

test('merged meshes and textures are made again after a lost context is restored', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  server.set('/cyan-cubes.mivoDat', { bytes: changedScene('two-cubes', cyanCubesAside) });
  await loadScene(page, addScene(server, 'merge-restore', changedScene('emissive-cube', emissiveCube)));
  await assertWebGL(page);
  assert.equal(await viewerMerge(page, '/cyan-cubes.mivoDat'), true);
  const merged = decodePng(await settledScreenshot(page));
  const cube = probe(merged, ...CYAN_CUBE);
  assert.ok(cube[0] < 16 && cube[2] > 128, `the merged cube is ${cube}`);

  await page.evaluate(() => {
    const gl = document.querySelector('.mivo-canvas').getContext('webgl');
    window.contextLoser = gl.getExtension('WEBGL_lose_context');
    window.contextLoser.loseContext();
  });
  await runFor(page, 50);
  await page.evaluate(() => window.contextLoser.restoreContext());
  const restored = await settledPictureWhen(page, (picture) => nearColor(probe(picture, ...CYAN_CUBE), cube, 4));
  assertColor(probe(restored, ...CYAN_CUBE), cube, 4, 'merged cube after the restore');
  assertColor(probe(restored, 400, 300), [255, 128, 0, 255], 4, 'the scene\'s own cube after the restore');
});

test('callouts, pictures and notes of merged data are drawn', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  server.set('/note.mivoDat', { bytes: changedScene('note') });
  await loadScene(page, addScene(server, 'merge-note', changedScene('emissive-cube', emissiveCube)));
  await assertWebGL(page);
  const before = decodePng(await settledScreenshot(page));
  assertColor(probe(before, ...NOTE), [255, 128, 0, 255], 4, 'the cube before the merge');
  assert.equal(await viewerMerge(page, '/note.mivoDat'), true);
  const after = decodePng(await settledScreenshot(page));
  // The note's fill darkens what lies under it.
  assertColor(probe(after, ...NOTE), [178, 89, 0, 255], 4, 'the merged note');
});
