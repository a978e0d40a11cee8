// The calls pages script the player with: applySnapshot, pick, a node's setVisible and opacity, on the fixture's
// two boxes apart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SMALL_ELEMENT, useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { changedRegion, decodePng } from './support/pixels.mjs';
import { advanceUntil } from './support/viewer.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('snapshots') ? false : 'the web export fixtures are missing';
// "Both" shows the two boxes; the start snapshot hides the second.
const BOTH = 2;
// A channel that moves by more than this is a pixel that changed.
const CHANGED = 24;

// Records the events pages listen to in window.pageEvents from now on.
function recordEvents(page) {
  return page.evaluate(() => {
    window.pageEvents = [];
    const viewer = document.querySelector('.mivo-viewport').mivo;
    for (const name of ['snapshotstart', 'visibilitychange']) {
      viewer.addEventListener(name, (event) => window.pageEvents.push(
        { type: event.type, index: event.index, node: event.node?.name }));
    }
  });
}

const events = (page) => page.evaluate(() => window.pageEvents);

// The start snapshot has hidden the second box once this holds.
function secondHidden() {
  return document.querySelector('.mivo-viewport').mivo.root.children.find((node) => node.name === 'Second')?.visible === false;
}

// element: the viewport element's size, when not the pictures' 800 × 600.
async function openBoxes(t, name, element) {
  const { page } = await openScenePage(browser, t);
  await loadScene(page, addScene(server, name, changedScene('snapshots'), element));
  await assertWebGL(page);
  await advanceUntil(page, secondHidden);
  return page;
}

// Calls setVisible(value) on the box named `name`, or sets its opacity to value; gives its opacity.
function onBox(page, name, call, value) {
  return page.evaluate(({ name, call, value }) => {
    const node = document.querySelector('.mivo-viewport').mivo.root.children.find((child) => child.name === name);
    if (call === 'setVisible') node.setVisible(value);
    else if (call === 'opacity') node.opacity = value;
    return node.opacity;
  }, { name, call, value });
}

function pick(page, [x, y]) {
  return page.evaluate(({ x, y }) => document.querySelector('.mivo-viewport').mivo.pick(x, y)?.name ?? null, { x, y });
}


const settled = async (page) => decodePng(await settledScreenshot(page));

test('applySnapshot fires "snapshotstart" as a button does; past the list it returns false and fires nothing', { skip }, async (t) => {
  const page = await openBoxes(t, 'calls-snapshots', SMALL_ELEMENT);
  await recordEvents(page);
  const applied = (index) => page.evaluate((i) => document.querySelector('.mivo-viewport').mivo.applySnapshot(i), index);
  for (const index of [3, -1, 1.5, '1']) assert.equal(await applied(index), false, `index ${index}`);
  await runFor(page, 100);
  assert.deepEqual(await events(page), []);
  assert.equal(await applied(BOTH), true);
  assert.deepEqual((await events(page))[0], { type: 'snapshotstart', index: BOTH, node: undefined });
});

test('a box hidden by setVisible fires once, loses its pixels and is never picked; shown, it is picked at its centre', { skip }, async (t) => {
  const page = await openBoxes(t, 'calls-visibility');
  await page.evaluate((index) => document.querySelector('.mivo-viewport').mivo.applySnapshot(index), BOTH);
  const both = await settled(page);
  await recordEvents(page);
  const regions = {};
  for (const name of ['First', 'Second']) {
    await onBox(page, name, 'setVisible', false);
    await onBox(page, name, 'setVisible', false);
    const region = changedRegion(both, await settled(page), CHANGED);
    assert.ok(region.count > 1000, `${name}: ${region.count} pixels went`);
    assert.equal(await pick(page, region.centre), null, `${name} hidden`);
    await onBox(page, name, 'setVisible', true);
    regions[name] = region;
  }
  const visibility = (await events(page)).filter((event) => event.type === 'visibilitychange');
  assert.deepEqual(visibility.map((event) => event.node), ['First', 'First', 'Second', 'Second']);
  assert.equal(await pick(page, regions.First.centre), 'First');
  assert.equal(await pick(page, regions.Second.centre), 'Second');
  assert.equal(await pick(page, [5, 5]), null, 'an empty corner');
});

test('a box\'s opacity reads back clamped, and 0.3 changes its pixels', { skip }, async (t) => {
  const page = await openBoxes(t, 'calls-opacity');
  const opaque = await settled(page);
  assert.equal(await onBox(page, 'First', 'opacity', 0.3), 0.3);
  const faded = changedRegion(opaque, await settled(page), CHANGED);
  assert.ok(faded.count > 1000, `${faded.count} pixels changed`);
  assert.equal(await onBox(page, 'First', 'opacity', 5), 1);
});
