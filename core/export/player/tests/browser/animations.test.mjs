// Animations on the installed clock: a start-up animation moving a node with and without a loop, a skinned mesh
// posed by its skeleton, the warning for a skeleton the programs cannot hold, and no compiles while they play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import { BACKGROUND_COLOR, CUBE_COLOR, bendingArm, movingCube, wideSkeletonBox } from './support/motionScenes.mjs';
import { assertColor, assertMatchesBaseline, probe } from './support/pixels.mjs';
import { addScene, changedScene, loadScene, openScenePage } from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const needed = ['emissive-cube', 'skinned', 'joint-300'];
const skip = needed.every((scene) => fixtureScenes().includes(scene)) ? false : 'the web export fixtures are missing';
const WIDE_SKELETON_WARNING = "Mivo: skeleton 'Wide skeleton' has more than 128 joints and is drawn without skinning";

async function centre(page) {
  return probe(await page.screenshot({ animations: 'disabled' }), 400, 300);
}

// Probes from "loadend": at 0.25 s before the delay, at 1 s the cube away, at 1.75 s where the loop leaves it.
const MOVES = [
  { loop: false, last: CUBE_COLOR, where: 'back at the end' },
  { loop: true, last: BACKGROUND_COLOR, where: 'away again in its second turn' },
];
for (const { loop, last, where } of MOVES) {
  test(`a start-up animation ${loop ? 'with' : 'without'} a loop moves the cube and leaves it ${where}`, { skip }, async (t) => {
    const { page } = await openScenePage(browser, t);
    const url = addScene(server, `moving-${loop}`, changedScene('emissive-cube', movingCube({ loop })));
    await loadScene(page, url, { initScript: GL_SPY });
    await assertWebGL(page);
    await runFor(page, 250);
    assertColor(await centre(page), CUBE_COLOR, 8, 'before the delay');
    await runFor(page, 750);
    assertColor(await centre(page), BACKGROUND_COLOR, 8, 'halfway through the animation');
    await runFor(page, 750);
    assertColor(await centre(page), last, 8, 'at 1.75 s');
    const compiledAfterLoad = await page.evaluate(() => window.glSpy.compiled.filter((entry) => entry.afterLoad).length);
    assert.equal(compiledAfterLoad, 0);
  });
}

test('a skinned mesh halfway through its start-up animation matches its baseline', { skip }, async (t) => {
  const { page } = await openScenePage(browser, t);
  await loadScene(page, addScene(server, 'bending-arm', changedScene('skinned', bendingArm)));
  await assertWebGL(page);
  await runFor(page, 500);
  assertMatchesBaseline(await page.screenshot({ animations: 'disabled' }), 'skinned-arm');
});

test('a skeleton of more than 128 joints draws its part unskinned with one warning', { skip }, async (t) => {
  const view = await openScenePage(browser, t, { expectedWarnings: [/has more than 128 joints/] });
  const { page } = view;
  await loadScene(page, addScene(server, 'wide-skeleton', changedScene('joint-300', wideSkeletonBox)));
  await assertWebGL(page);
  await runFor(page, 1000);
  // The harness adds where each message came from.
  const warnings = view.warnings.filter((text) => text.includes('128 joints'));
  assert.equal(warnings.length, 1);
  assert.ok(warnings[0].startsWith(WIDE_SKELETON_WARNING), warnings[0]);
});
