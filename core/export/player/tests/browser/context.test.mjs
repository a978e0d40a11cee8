// A lost WebGL context: the viewer touches GL no more until it is restored, then draws the scene again from the
// data it kept, without a new download; a loss during loading holds the load until the restore.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, nearColor, probe } from './support/pixels.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import { emissiveCube } from './support/sceneChanges.mjs';
import {
  addScene, changedScene, loadScene, loaded, openScene, openScenePage, runUntilLoaded, settledPictureWhen,
} from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';
// Enough turns of the clock for an event and the rebuild that follows it.
const TURNS = 50;

// A lost context hands out no extensions: the one that lost it restores it.
const loseContext = (page) =>
  page.evaluate(() => {
    window.contextLoser = window.glSpy.context.getExtension('WEBGL_lose_context');
    window.contextLoser.loseContext();
  });
const restoreContext = (page) => page.evaluate(() => window.contextLoser.restoreContext());

async function turns(page, count) {
  for (let turn = 0; turn < count; ++turn) await runFor(page, 5);
}

const ORANGE = [255, 128, 0, 255];

// The restore's event and rebuild come on the browser's own time, so the picture is waited for.
async function assertEmissiveCube(page) {
  const picture = await settledPictureWhen(page, (candidate) => nearColor(probe(candidate, 400, 300), ORANGE, 4));
  assertColor(probe(picture, 400, 300), ORANGE, 4, 'centre');
  assertColor(probe(picture, 2, 2), [0, 0, 0, 255], 4, 'corner');
}

function countDownloads(page) {
  const downloads = [];
  page.on('request', (request) => {
    if (request.url().endsWith('.mivoDat')) downloads.push(request.url());
  });
  return downloads;
}

test('a context lost after loading makes no GL call until restored, then shows the scene again', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  const downloads = countDownloads(page);
  await loadScene(page, addScene(server, 'lost-after', changedScene('emissive-cube', emissiveCube)), { initScript: GL_SPY });
  await assertWebGL(page);
  await assertEmissiveCube(page);

  await loseContext(page);
  await page.evaluate(() => {
    window.glSpy.counting = true;
    window.glSpy.context.canvas.closest('.mivo-viewport').mivo.invalidate();
  });
  await turns(page, TURNS);
  const calls = await page.evaluate(() => window.glSpy.calls);
  assert.deepEqual(calls, {}, 'GL calls while the context was lost');

  await page.evaluate(() => (window.glSpy.counting = false));
  await restoreContext(page);
  await turns(page, TURNS);
  await assertEmissiveCube(page);
  assert.equal(downloads.length, 1, 'the restore downloaded the data again');
});

test('a context lost during loading ends the load after its restore', { skip }, async (t) => {
  // Before the first step, and in the middle of the mesh uploads, after textures were made in the old context.
  const cases = [
    { when: 'before the steps', loseAfter: null },
    { when: 'while uploading meshes', loseAfter: 'bufferData' },
  ];
  for (const { when, loseAfter } of cases) {
    const { page, finish } = await openScenePage(browser, t);
    const initScript = `${GL_SPY}\nwindow.glSpy.loseAfter = ${JSON.stringify(loseAfter)};`;
    await openScene(page, addScene(server, 'lost-loading', changedScene('emissive-cube', emissiveCube)), { initScript });
    await assertWebGL(page);
    if (!loseAfter) await loseContext(page);
    for (let turn = 0; turn < TURNS && !(await page.evaluate(() => window.glSpy.context.isContextLost())); ++turn) {
      await runFor(page, 5);
    }
    await turns(page, TURNS);
    assert.equal(await loaded(page), false, `${when}: the load ended while the context was lost`);
    await restoreContext(page);
    await runUntilLoaded(page);
    await assertEmissiveCube(page);
    // The next case gets this page again.
    await finish();
  }
});
