// Drawing only when it shows something new: an element scrolled out of view costs no GPU work while its clock and
// "update" events go on, and shows its current frame once it is back; a still scene stops after its accumulation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import { emissiveCube } from './support/sceneChanges.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';
// Turns of the clock the browser may take to tell the page that the element moved in or out of view.
const VISIBILITY_TURNS = 100;

// Every "update" asks for a new frame, as a running animation does; the page counts the updates.
function animate(page) {
  return page.evaluate(() => {
    window.updates = 0;
    const viewer = document.querySelector('.mivo-viewport').mivo;
    viewer.addEventListener('update', () => {
      window.updates += 1;
      viewer.invalidate();
    });
    new IntersectionObserver((entries) => (window.inView = entries[entries.length - 1].isIntersecting))
      .observe(document.querySelector('.mivo-viewport'));
  });
}

async function scrollUntil(page, top, inView) {
  await page.evaluate((y) => window.scrollTo(0, y), top);
  for (let turn = 0; turn < VISIBILITY_TURNS; ++turn) {
    if ((await page.evaluate(() => window.inView)) === inView) return;
    await runFor(page, 5);
  }
  assert.fail(`the element never became ${inView ? 'visible' : 'hidden'}`);
}

const drawCalls = (page) => page.evaluate(() => (window.glSpy.calls.drawArrays ?? 0) + (window.glSpy.calls.drawElements ?? 0));

test('no draw call while scrolled out of view; updates go on and the frame returns with the element', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  const url = addScene(server, 'offscreen', changedScene('emissive-cube', emissiveCube), {
    after: '<div style="height:3000px"></div>',
  });
  await loadScene(page, url, { initScript: GL_SPY });
  await assertWebGL(page);
  await settledScreenshot(page);
  await animate(page);
  await scrollUntil(page, 0, true);

  await scrollUntil(page, 2000, false);
  await page.evaluate(() => {
    window.glSpy.counting = true;
    window.updates = 0;
  });
  await runFor(page, 1000);
  // The scene changes while nobody sees it.
  await page.evaluate(() => (document.querySelector('.mivo-viewport').mivo.root.children[0].visible = false));
  await runFor(page, 1000);
  assert.equal(await drawCalls(page), 0, 'draw calls while out of view');
  assert.ok((await page.evaluate(() => window.updates)) > 60, 'updates stopped while out of view');

  await scrollUntil(page, 0, true);
  await runFor(page, 100);
  assert.ok((await drawCalls(page)) > 0, 'no draw call once back in view');
  const picture = decodePng(await settledScreenshot(page));
  assertColor(probe(picture, 400, 300), [0, 0, 0, 255], 4, 'centre of the hidden cube');
});

test('a still scene draws its 16 accumulation frames and then nothing until asked again', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  await loadScene(page, addScene(server, 'still', changedScene('emissive-cube', emissiveCube)), { initScript: GL_SPY });
  await assertWebGL(page);
  await settledScreenshot(page);
  const cubeDraws = () => page.evaluate(() => window.glSpy.calls.drawElements ?? 0);
  await page.evaluate(() => (window.glSpy.counting = true));
  await runFor(page, 2000);
  assert.equal(await cubeDraws(page), 0, 'draws of the still scene');
  await page.evaluate(() => document.querySelector('.mivo-viewport').mivo.invalidate());
  await runFor(page, 2000);
  assert.equal(await cubeDraws(page), 16, 'draws of one accumulation');
});
