// Callouts, pictures and notes: a reviewed picture of a callout, a picture node behind the scene and a note; taps
// on the callout label and the picture run their actions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import { assertMatchesBaseline } from './support/pixels.mjs';
import {
  addScene, changedScene, loadScene, openScenePage, pictureCount, settledScreenshot,
} from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('annotations') ? false : 'the web export fixtures are missing';
// Where the fixture's callout label and picture lie on the 800 × 600 page, clear of the snapshots' buttons at the
// top left.
const CALLOUT_LABEL = { x: 400, y: 300 };
const PICTURE = { x: 250, y: 60 };

// Records the viewer's "snapshotstart" events from now on. The page's own recorder defines mivoInit after any init
// script, so the listener goes on the viewer the element holds.
function recordSnapshotStarts(page) {
  return page.evaluate(() => {
    window.snapshotStarts = [];
    const viewer = document.querySelector('.mivo-viewport').mivo;
    viewer.addEventListener('snapshotstart', (event) => window.snapshotStarts.push(event.index));
  });
}

// Waits for the decoded pictures (the environment's among them), which replace their thumbnails only after
// loading.
async function openAnnotations(t) {
  const { page } = await openScenePage(browser, t);
  const url = addScene(server, 'annotations', changedScene('annotations'));
  await loadScene(page, url, { initScript: GL_SPY, pictures: pictureCount('annotations') });
  await assertWebGL(page);
  return page;
}

test('a callout with its label, a picture node sent to back and a note', { skip }, async (t) => {
  const page = await openAnnotations(t);
  assertMatchesBaseline(await settledScreenshot(page), 'annotations');
});

test('a click on the callout label applies the second snapshot', { skip }, async (t) => {
  const page = await openAnnotations(t);
  await settledScreenshot(page);
  await recordSnapshotStarts(page);
  await page.mouse.click(CALLOUT_LABEL.x, CALLOUT_LABEL.y);
  await runFor(page, 100);
  assert.deepEqual(await page.evaluate(() => window.snapshotStarts), [1]);
});

test('a click on the picture node follows its in-page link', { skip }, async (t) => {
  const page = await openAnnotations(t);
  await settledScreenshot(page);
  await page.mouse.click(PICTURE.x, PICTURE.y);
  await runFor(page, 10);
  assert.equal(await page.evaluate(() => window.location.hash), '#tapped');
});
