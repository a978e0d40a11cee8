// Snapshots: their buttons, their events, the crossfade of a hidden node, the next snapshot after a duration and
// the start snapshot after its delay, all on the installed clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SMALL_ELEMENT, useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import {
  BACKGROUND_COLOR, BLUE, CUBE_COLOR, DECODED_NAME, blendedSettingsCube, materialSnapshotCube, snapshotCube,
  startSnapshotCube,
} from './support/motionScenes.mjs';
import { assertColor, probe } from './support/pixels.mjs';
import { addScene, changedScene, loadScene, openScenePage } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';
const HALFWAY = CUBE_COLOR.map((value, i) => (i < 3 ? Math.round((value + BACKGROUND_COLOR[i]) / 2) : 255));

// Records the snapshot events of the viewer in window.snapshotEvents from now on.
function recordSnapshotEvents(page) {
  return page.evaluate(() => {
    window.snapshotEvents = [];
    const viewer = document.querySelector('.mivo-viewport').mivo;
    for (const name of ['snapshotstart', 'snapshotready', 'snapshotfinish']) {
      viewer.addEventListener(name, (event) => window.snapshotEvents.push(
        { type: event.type, index: event.index, name: event.snapshot.name }));
    }
  });
}

async function centre(page) {
  return probe(await page.screenshot({ animations: 'disabled' }), 400, 300);
}

async function centreAndCorner(page) {
  const picture = await page.screenshot({ animations: 'disabled' });
  return [probe(picture, 400, 300), probe(picture, 10, 10)];
}

function compiledAfterLoad(page) {
  return page.evaluate(() => window.glSpy.compiled.filter((entry) => entry.afterLoad).length);
}

// element: the viewport element's size, when not the pictures' 800 × 600.
async function openSnapshotScene(t, name, change, options = {}, element = undefined) {
  const { page } = await openScenePage(browser, t);
  await loadScene(page, addScene(server, name, changedScene('emissive-cube', change), element), options);
  await assertWebGL(page);
  return page;
}

function clickButton(page, name) {
  return page.locator('.mivo-button', { hasText: name }).first().click();
}

test('buttons exist for the snapshots offered to the user, named by their decoded names', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-buttons', snapshotCube, {}, SMALL_ELEMENT);
  const list = await page.evaluate(() => {
    const ul = document.querySelector('.mivo-viewport > ul.mivo-ul');
    return {
      beforeCanvas: ul?.nextElementSibling?.classList.contains('mivo-canvas'),
      buttons: [...ul.querySelectorAll(':scope > li.mivo-li > button.mivo-button')]
        .map((button) => ({ text: button.textContent, title: button.title })),
      markup: ul.querySelectorAll('i').length,
    };
  });
  assert.equal(list.beforeCanvas, true);
  assert.deepEqual(list.buttons.map((button) => button.text), ['Hide B', 'Show B', DECODED_NAME]);
  assert.deepEqual(list.buttons.map((button) => button.title), ['Hide B', 'Show B', DECODED_NAME]);
  assert.equal(list.markup, 0);
});

test('a click crossfades the cube away and fires its events in order, compiling nothing', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-hide', snapshotCube, { initScript: GL_SPY });
  await runFor(page, 100);
  assertColor(await centre(page), CUBE_COLOR, 8, 'before the click');
  await recordSnapshotEvents(page);
  await clickButton(page, 'Hide B');
  await runFor(page, 500);
  assertColor(await centre(page), HALFWAY, 8, 'halfway through the crossfade');
  await runFor(page, 1000);
  assertColor(await centre(page), BACKGROUND_COLOR, 8, 'after the crossfade');
  const events = await page.evaluate(() => window.snapshotEvents);
  assert.deepEqual(events.map((event) => event.type), ['snapshotstart', 'snapshotready', 'snapshotfinish']);
  assert.equal(events[0].index, 0);
  assert.equal(events[0].name, 'Hide B');
  assert.equal(await compiledAfterLoad(page), 0);
});

test('the next snapshot starts once the crossfade and the duration are over', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-next', snapshotCube, {}, SMALL_ELEMENT);
  await recordSnapshotEvents(page);
  await clickButton(page, 'Show B');
  const started = () => page.evaluate(() => window.snapshotEvents.filter((e) => e.type === 'snapshotstart').map((e) => e.index));
  // Crossfade 0.5 s, duration 1 s.
  await runFor(page, 1400);
  assert.deepEqual(await started(), [1]);
  await runFor(page, 200);
  assert.deepEqual(await started(), [1, 0]);
});

test('the start snapshot follows its delay after loading', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-start', startSnapshotCube);
  await runFor(page, 500);
  assertColor(await centre(page), CUBE_COLOR, 8, 'before the delay');
  await runFor(page, 2100);
  assertColor(await centre(page), BACKGROUND_COLOR, 8, 'after the delay and the crossfade');
});

test('a snapshot material replaces the cube\'s from halfway through the crossfade, compiling nothing', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-material', materialSnapshotCube, { initScript: GL_SPY });
  await runFor(page, 100);
  await clickButton(page, 'Blue');
  await runFor(page, 250);
  assertColor(await centre(page), CUBE_COLOR, 8, 'a quarter into the crossfade');
  await runFor(page, 1250);
  assertColor(await centre(page), BLUE, 8, 'after the crossfade');
  assert.equal(await compiledAfterLoad(page), 0);
});

test('environment and background blend over the crossfade, compiling nothing', { skip }, async (t) => {
  const page = await openSnapshotScene(t, 'snapshot-settings', blendedSettingsCube, { initScript: GL_SPY });
  await runFor(page, 100);
  let [cube, corner] = await centreAndCorner(page);
  assertColor(cube, [128, 128, 128, 255], 8, 'the grey-lit cube before');
  assertColor(corner, BACKGROUND_COLOR, 8, 'the background before');
  await clickButton(page, 'Dark');
  await runFor(page, 500);
  [cube, corner] = await centreAndCorner(page);
  assertColor(cube, [64, 64, 64, 255], 8, 'the cube halfway');
  assertColor(corner, [0, 0, 128, 255], 8, 'the background halfway');
  await runFor(page, 1000);
  [cube, corner] = await centreAndCorner(page);
  assertColor(cube, BACKGROUND_COLOR, 8, 'the cube after');
  assertColor(corner, BLUE, 8, 'the background after');
  assert.equal(await compiledAfterLoad(page), 0);
});
