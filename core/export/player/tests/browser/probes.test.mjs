// What the scene looks like at single pixels: backgrounds, an emissive cube, a cube lit by its environment and
// the glow around it, each after the fade-in and the accumulation.
import { test, before, after } from 'node:test';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { DRAWING_WARNINGS, addScene, changedScene, firstLayer, loadScene, settledScreenshot } from './support/scenes.mjs';

const TOLERANCE = 4;
const CENTRE = [400, 300];
const CORNERS = [[2, 2], [797, 2], [2, 597], [797, 597]];

const browser = useBrowser();
let server;
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';

before(async () => {
  server = await startServer({});
});
after(async () => {
  await server?.close();
});

// The emissive-cube fixture on a plain background, without floor and glow, looked at straight.
export function plainScene(description, color, { keepNodes = true } = {}) {
  description.background = { mode: 2, defs: 0, color: [...color, 1] };
  for (const key of ['floor', 'shadow', 'glow', 'lightmap']) delete description[key];
  description.camera.target = [0, 0, 0];
  if (!keepNodes) delete description.root.children;
}

// Emission (1, 0.5, 0) at level 100, diffuse and specular off.
function emissiveCube(description) {
  plainScene(description, [0, 0, 0]);
  const layer = firstLayer(description, 'Glow');
  for (const key of ['dc', 'rc', 'tc', 'frT']) delete layer[key];
  layer.defs = 2 ** 3;
  layer.ec = [1, 0.5, 0, 1];
}

async function screenshotOf(t, name, change) {
  const { page } = await browser.newPage(t, { expectedWarnings: DRAWING_WARNINGS });
  const url = addScene(server, name, changedScene('emissive-cube', change));
  await loadScene(page, url);
  await assertWebGL(page);
  return decodePng(await settledScreenshot(page));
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
