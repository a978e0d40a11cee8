// Callouts, pictures and notes: a reviewed picture of a callout, a picture node behind the scene and a note; taps
// on the callout label and the picture run their actions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertMatchesBaseline } from './support/pixels.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
let server;
const skip = fixtureScenes().includes('annotations') ? false : 'the web export fixtures are missing';
// Where the fixture's callout label and picture lie on the 800 × 600 page.
const CALLOUT_LABEL = { x: 400, y: 300 };
const PICTURE = { x: 12, y: 14 };

before(async () => {
  server = await startServer({});
});
after(async () => {
  await server?.close();
});

// Records "snapshotstart" events, and stands in for the snapshot player where the page's player has none: a scene
// object that sets its own keeps it.
const TAP_RECORDER = `
window.snapshotStarts = [];
window.stubbedSnapshots = [];
const stub = { apply: (index) => window.stubbedSnapshots.push(index) };
Object.defineProperty(Object.prototype, 'snapshotPlayer', {
  configurable: true,
  get: () => stub,
  set(value) {
    Object.defineProperty(this, 'snapshotPlayer', { value, writable: true, configurable: true, enumerable: true });
  },
});
window.mivoInit = (viewer) => {
  window.mivoEvents = [];
  for (const name of ['loadstart', 'loadend']) viewer.addEventListener(name, () => window.mivoEvents.push(name));
  viewer.addEventListener('snapshotstart', (event) => window.snapshotStarts.push(event.index));
};`;

async function openAnnotations(t) {
  const { page } = await openScenePage(browser, t);
  const url = addScene(server, 'annotations', changedScene('annotations'));
  await loadScene(page, url, { initScript: TAP_RECORDER });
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
  await page.mouse.click(CALLOUT_LABEL.x, CALLOUT_LABEL.y);
  await runFor(page, 100);
  const started = await page.evaluate(() => [...window.snapshotStarts, ...window.stubbedSnapshots]);
  assert.deepEqual(started, [1]);
});

test('a click on the picture node follows its in-page link', { skip }, async (t) => {
  const page = await openAnnotations(t);
  await settledScreenshot(page);
  await page.mouse.click(PICTURE.x, PICTURE.y);
  await runFor(page, 10);
  assert.equal(await page.evaluate(() => window.location.hash), '#tapped');
});
