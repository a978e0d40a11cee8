// Programs are built while loading, each distinct one once, and never while drawing; one that fails to link is
// reported once and its layers are left out while the rest of the scene draws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import { emissiveCube, plainScene } from './support/sceneChanges.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const scenes = fixtureScenes();
const skip = scenes.includes('textured-materials') ? false : 'the web export fixtures are missing';

test('every distinct shader text compiles once, all before "loadend", none while the still scene draws', { skip }, async (t) => {
  for (const scene of ['textured-materials', 'environment', 'background-3']) {
    const { page, finish } = await openScenePage(browser, t);
    await loadScene(page, addScene(server, `compiles-${scene}`, changedScene(scene)), { initScript: GL_SPY });
    await assertWebGL(page);
    await settledScreenshot(page);
    await runFor(page, 1000);
    const compiled = await page.evaluate(() => window.glSpy.compiled);
    assert.ok(compiled.length > 0, `${scene}: nothing compiled`);
    assert.deepEqual(compiled.filter((shader) => shader.afterLoad), [], `${scene}: compiles after "loadend"`);
    // A vertex and a fragment text may repeat across programs; a whole program never does.
    const programs = [];
    for (let index = 0; index + 1 < compiled.length; index += 2) {
      programs.push(`${compiled[index].source}\u0000${compiled[index + 1].source}`);
    }
    assert.equal(new Set(programs).size, programs.length, `${scene}: a program compiled twice`);
    // The next scene gets this page again.
    await finish();
  }
});

test('a material program that fails to link leaves its layers out with one warning, and the rest draws', { skip }, async (t) => {
  const warning = /Mivo: the program material .* failed to build/;
  const view = await openScenePage(browser, t, { expectedWarnings: [warning] });
  const { page } = view;
  // The emissive variant's vertex text loses its entry point: it compiles, and the link fails.
  const breakEmissive = `${GL_SPY}
window.glSpy.rewrite = (source) =>
  /#define D3\\n/.test(source) && /attribute highp vec4 aP;/.test(source) ? source.replace('void main()', 'void unused()') : source;`;
  const url = addScene(server, 'link-fails', changedScene('emissive-cube', (description) => {
    emissiveCube(description);
    plainScene(description, [0.2, 0.4, 0.6]);
  }));
  await loadScene(page, url, { initScript: breakEmissive });
  await assertWebGL(page);
  const picture = decodePng(await settledScreenshot(page));
  assertColor(probe(picture, 400, 300), [51, 102, 153, 255], 4, 'centre');
  assert.equal(view.warnings.filter((text) => warning.test(text)).length, 1, 'warnings of the failed program');
});
