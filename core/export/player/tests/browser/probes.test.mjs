// What the scene looks like at single pixels: backgrounds, an emissive cube, a cube lit by its environment and
// the glow around it, each after the fade-in and the accumulation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { addScene, changedScene, loadScene, openScenePage, settledScreenshot } from './support/scenes.mjs';
import { cubeAroundSphere, emissiveCube, glowingCube, greyLitCube, plainScene } from './support/sceneChanges.mjs';

const TOLERANCE = 4;
const CENTRE = [400, 300];
const CORNERS = [[2, 2], [797, 2], [2, 597], [797, 597]];

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';

// Ends its page once the picture is taken, so that the test's next picture gets that page again.
async function screenshotOf(t, name, change) {
  const view = await openScenePage(browser, t);
  const url = addScene(server, name, changedScene('emissive-cube', change));
  await loadScene(view.page, url);
  await assertWebGL(view.page);
  const picture = decodePng(await settledScreenshot(view.page));
  await view.finish();
  return picture;
}

test('a plain background without nodes fills the canvas with its colour', { skip }, async (t) => {
  const picture = await screenshotOf(t, 'plain', (description) => plainScene(description, [0.2, 0.4, 0.6], { keepNodes: false }));
  for (const [x, y] of [CENTRE, ...CORNERS]) assertColor(probe(picture, x, y), [51, 102, 153, 255], TOLERANCE, `(${x}, ${y})`);
});

test('an emissive cube shows its emission on a black background', { skip }, async (t) => {
  const picture = await screenshotOf(t, 'emissive', emissiveCube);
  assertColor(probe(picture, ...CENTRE), [255, 128, 0, 255], TOLERANCE, 'centre');
  for (const [x, y] of CORNERS) assertColor(probe(picture, x, y), [0, 0, 0, 255], TOLERANCE, `(${x}, ${y})`);
});

test('one-sided faces show their clockwise side, mirrored nodes their other side', { skip }, async (t) => {
  for (const mirrored of [false, true]) {
    const picture = await screenshotOf(t, `winding-${mirrored}`, cubeAroundSphere(mirrored));
    // The cube's near faces hide the sphere inside it.
    assertColor(probe(picture, ...CENTRE), [255, 128, 0, 255], TOLERANCE, mirrored ? 'mirrored' : 'not mirrored');
  }
});

test('a white diffuse cube lit by a grey environment shows that grey', { skip }, async (t) => {
  const picture = await screenshotOf(t, 'grey-lit', greyLitCube);
  assertColor(probe(picture, ...CENTRE), [128, 128, 128, 255], TOLERANCE, 'centre');
});

test('gradient backgrounds run from the first colour to the second', { skip }, async (t) => {
  const first = [0.8, 0.2, 0.4];
  const second = [0.1, 0.6, 0.9];
  const bytes = (color) => [...color.map((value) => Math.round(value * 255)), 255];
  const cases = [
    { mode: 4, defs: 4, first: [CENTRE], second: CORNERS },
    { mode: 5, defs: 8, first: [[400, 0]], second: [[400, 599]] },
    { mode: 6, defs: 16, first: [[400, 300]], second: [[0, 300], [799, 300]] },
  ];
  for (const { mode, defs, first: atFirst, second: atSecond } of cases) {
    const picture = await screenshotOf(t, `gradient-${mode}`, (description) => {
      plainScene(description, first, { keepNodes: false });
      description.background = { mode, defs, color: [...first, 1], color2: second };
    });
    for (const [x, y] of atFirst) assertColor(probe(picture, x, y), bytes(first), TOLERANCE, `mode ${mode} (${x}, ${y})`);
    for (const [x, y] of atSecond) assertColor(probe(picture, x, y), bytes(second), TOLERANCE, `mode ${mode} (${x}, ${y})`);
  }
});

test('the glow lights the pixels around the emissive cube, and without it they keep the background', { skip }, async (t) => {
  // Just outside the cube's left and right edges.
  const outside = [[340, 300], [460, 300]];
  const glowing = await screenshotOf(t, 'glow-on', glowingCube(true));
  const plain = await screenshotOf(t, 'glow-off', glowingCube(false));
  for (const [x, y] of outside) {
    const lit = probe(glowing, x, y);
    assert.ok(Math.max(...lit.slice(0, 3)) >= 10, `glow at (${x}, ${y}) is ${lit}`);
    assertColor(probe(plain, x, y), [0, 0, 0, 255], 0, `no glow at (${x}, ${y})`);
  }
});

// The pixels of the square around the centred cube, clear of the full-screen button.
function* aroundCube() {
  for (let y = 200; y < 400; ++y) for (let x = 300; x < 500; ++x) yield [x, y];
}

test('a transparent background shows the page behind, and edge pixels blend with it unchanged', { skip }, async (t) => {
  // A blue page behind the viewport element: only what the scene leaves uncovered shows it.
  const after = '<style>div.mivo-viewport{background:#0000ff}</style>';
  const load = async (name, mode) => {
    const view = await openScenePage(browser, t);
    const url = addScene(server, name, changedScene('emissive-cube', (description, addBlock) => {
      greyLitCube(description, addBlock);
      description.background.mode = mode;
    }), { after });
    await loadScene(view.page, url);
    await assertWebGL(view.page);
    const picture = decodePng(await settledScreenshot(view.page));
    await view.finish();
    return picture;
  };
  const transparent = await load('transparent-edges', 1);
  assertColor(probe(transparent, ...CENTRE), [128, 128, 128, 255], TOLERANCE, 'centre');
  for (const [x, y] of CORNERS) assertColor(probe(transparent, x, y), [0, 0, 255, 255], TOLERANCE, `(${x}, ${y})`);
  // A pixel the cube covers by a fraction c shows c × grey + (1 - c) × blue.
  let partial = 0;
  for (const [x, y] of aroundCube()) {
    const [red, green, blue] = probe(transparent, x, y);
    if (blue < 136 || blue > 247) continue;
    partial += 1;
    const c = (255 - blue) / (255 - 128);
    assertColor([red, green], [128 * c, 128 * c].map(Math.round), TOLERANCE, `edge pixel ${red},${green},${blue}`);
  }
  assert.ok(partial > 0, 'no edge pixel is partly covered');

  // An opaque background hides the page, at the cube's edges too: grey and black, never tinted blue.
  const opaque = await load('opaque-edges', 2);
  for (const [x, y] of aroundCube()) {
    const [red, , blue] = probe(opaque, x, y);
    assert.ok(blue - red <= TOLERANCE, `blue shows through at (${x}, ${y}): ${red}, ${blue}`);
  }
});
