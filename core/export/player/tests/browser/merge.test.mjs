// merge(url) of a second fixture adds its root under the scene root and draws it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { fixtureScenes, readFixture } from './support/fixtures.mjs';
import { decodePng } from './support/pixels.mjs';
import { emissiveCube } from './support/sceneChanges.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
let server;
const needed = ['emissive-cube', 'two-cubes'];
const skip = needed.every((scene) => fixtureScenes().includes(scene)) ? false : 'the web export fixtures are missing';

before(async () => {
  server = await startServer({});
});
after(async () => {
  await server?.close();
});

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
