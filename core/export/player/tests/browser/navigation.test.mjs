// Pointer navigation: a left drag turns the view only when the camera allows turning, the wheel zooms one way and
// the other with "invertWheel"; and the canvas's pixels on a display of scale factor 2.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { decodePng } from './support/pixels.mjs';
import { emissiveCube } from './support/sceneChanges.mjs';
import { addScene, changedScene, loadScene, openScenePage, playerScript, settledScreenshot } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';

// The emissive cube with the camera's flags and wheel setting changed.
function cubeScene(name, { flags = 7, invertWheel = false } = {}) {
  return addScene(server, name, changedScene('emissive-cube', (description) => {
    emissiveCube(description);
    description.camera.flags = flags;
    if (invertWheel) description.invertWheel = true;
  }));
}

// Pixels of the cube's orange (red high, blue low) in a screenshot.
function cubePixels(screenshot) {
  const { data } = decodePng(screenshot);
  let count = 0;
  for (let at = 0; at < data.length; at += 4) if (data[at] > 128 && data[at + 2] < 64) count += 1;
  return count;
}

async function openCube(t, name, options) {
  const view = await openScenePage(browser, t);
  await loadScene(view.page, cubeScene(name, options));
  await assertWebGL(view.page);
  return view;
}

async function leftDrag(page) {
  await page.mouse.move(400, 300);
  await page.mouse.down({ button: 'left' });
  for (const x of [420, 460, 520]) await page.mouse.move(x, 310);
  await page.mouse.up({ button: 'left' });
}

const DRAGS = [
  { name: 'turns', flags: 7, turns: true },
  { name: 'holds', flags: 6, turns: false },
];

for (const { name, flags, turns } of DRAGS) {
  test(`a left drag with camera flags ${flags} ${turns ? 'turns the view' : 'leaves the frame unchanged'}`, { skip }, async (t) => {
    const { page } = await openCube(t, `drag-${name}`, { flags });
    const before = await settledScreenshot(page);
    await leftDrag(page);
    const after = await settledScreenshot(page);
    assert.equal(!before.equals(after), turns);
    if (turns) assert.notEqual(cubePixels(after), 0, 'the cube left the view');
  });
}

test('a wheel turn zooms out, and in with invertWheel', { skip }, async (t) => {
  const counts = {};
  for (const invertWheel of [false, true]) {
    const { page, finish } = await openCube(t, `wheel-${invertWheel}`, { invertWheel });
    const before = cubePixels(await settledScreenshot(page));
    await page.mouse.move(400, 300);
    await page.mouse.wheel(0, 500);
    const after = cubePixels(await settledScreenshot(page));
    counts[invertWheel] = after - before;
    // The next turn gets this page again.
    await finish();
  }
  assert.ok(counts.false < 0, `the cube grew by ${counts.false} pixels without invertWheel`);
  assert.ok(counts.true > 0, `the cube shrank by ${-counts.true} pixels with invertWheel`);
});

test('at device scale factor 2 the canvas has twice the element\'s pixels only with hi-DPI support', { skip }, async (t) => {
  for (const hiDpi of [true, false]) {
    const { page, finish } = await openScenePage(browser, t, { deviceScaleFactor: 2 });
    const url = cubeScene(`hidpi-${hiDpi}`);
    server.set('/player.js', { bytes: Buffer.from(playerScript({ hiDpi })), type: 'text/javascript' });
    await loadScene(page, url);
    await assertWebGL(page);
    await runFor(page, 100);
    const size = await page.evaluate(() => {
      const canvas = document.querySelector('.mivo-canvas');
      return [canvas.width, canvas.height];
    });
    assert.deepEqual(size, hiDpi ? [1600, 1200] : [800, 600], `hi-DPI ${hiDpi}`);
    await finish();
  }
});
