// What the GPU lacks or caps: without filterable float textures the environment goes up as RGBE and looks the
// same; pictures above the texture size limit are halved until they fit; a huge element at a high pixel ratio
// gets a canvas within the GPU's limits that still fills it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { GL_SPY, glSpyHiding } from './support/glSpy.mjs';
import { environmentSphere, plainScene } from './support/sceneChanges.mjs';
import {
  addScene, changedScene, loadScene, openScenePage, pictureCount, settledScreenshot,
} from './support/scenes.mjs';

const browser = useBrowser();
const server = useServer();
const skip = fixtureScenes().includes('environment') ? false : 'the web export fixtures are missing';

// Sphere centre, its lit rim, the environment behind it.
const PROBES = [[400, 300], [240, 300], [400, 140], [60, 60], [740, 540]];

// Ends its page once the picture is taken, so that the test's next picture gets that page again.
async function environmentPicture(t, name, initScript) {
  const view = await openScenePage(browser, t);
  await loadScene(view.page, addScene(server, name, changedScene('environment', environmentSphere)), { initScript });
  await assertWebGL(view.page);
  const picture = decodePng(await settledScreenshot(view.page));
  await view.finish();
  return picture;
}

test('without filterable float textures the environment and the specular sphere look the same, never black', { skip }, async (t) => {
  const normal = await environmentPicture(t, 'float-normal', GL_SPY);
  const cases = [['OES_texture_float_linear'], ['OES_texture_float_linear', 'OES_texture_float']];
  for (const hidden of cases) {
    const picture = await environmentPicture(t, `float-hidden-${hidden.length}`, glSpyHiding(hidden));
    for (const [x, y] of PROBES) {
      const expected = probe(normal, x, y);
      const actual = probe(picture, x, y);
      assertColor(actual, expected, 8, `without ${hidden.join(' and ')} at (${x}, ${y})`);
      assert.ok(Math.max(...actual.slice(0, 3)) > 16, `black at (${x}, ${y}) without ${hidden.join(' and ')}`);
    }
  }
});

test('a 9,000 × 200 element at pixel ratio 2 gets a canvas within the GPU limits that the background fills', { skip }, async (t) => {
  const [width, height] = [9000, 200];
  const { page } = await openScenePage(browser, t, { width, height, deviceScaleFactor: 2 });
  const url = addScene(server, 'huge', changedScene('emissive-cube', (description) => {
    plainScene(description, [0.2, 0.4, 0.6], { keepNodes: false });
  }), { width, height });
  await loadScene(page, url, { initScript: GL_SPY });
  await assertWebGL(page);
  const sizes = await page.evaluate(() => {
    const gl = window.glSpy.context;
    return {
      canvas: [gl.canvas.width, gl.canvas.height],
      buffer: [gl.drawingBufferWidth, gl.drawingBufferHeight],
      viewport: Array.from(gl.getParameter(gl.MAX_VIEWPORT_DIMS)),
      renderbuffer: gl.getParameter(gl.MAX_RENDERBUFFER_SIZE),
    };
  });
  assert.ok(sizes.canvas[0] <= Math.min(sizes.viewport[0], sizes.renderbuffer), `canvas ${sizes.canvas}`);
  assert.ok(sizes.canvas[1] <= Math.min(sizes.viewport[1], sizes.renderbuffer), `canvas ${sizes.canvas}`);
  const picture = decodePng(await settledScreenshot(page));
  for (const x of [4, width / 2, width - 4]) {
    for (const y of [4, height - 4]) assertColor(probe(picture, 2 * x, 2 * y), [51, 102, 153, 255], 4, `(${x}, ${y})`);
  }
});

test('pictures larger than the GPU takes are halved until they fit, and still draw', { skip }, async (t) => {
  // The thumbnails fit; the raw noise and reflectance tables do not and are left out, each with a warning.
  const limit = 16;
  const { page } = await openScenePage(browser, t, {
    expectedWarnings: [/Mivo: a texture of 128 × 128 is larger/, /Mivo: a texture of 64 × 1 is larger/],
  });
  const url = addScene(server, 'small-gpu', changedScene('textured-materials', (description) => {
    plainScene(description, [0, 0, 0]);
  }));
  const initScript = `${GL_SPY}\nwindow.glSpy.limits = { [WebGLRenderingContext.MAX_TEXTURE_SIZE]: ${limit} };`;
  await loadScene(page, url, { initScript, pictures: pictureCount('textured-materials') });
  await assertWebGL(page);
  const sizes = await page.evaluate(() => window.glSpy.pictures);
  assert.ok(sizes.every(([width, height]) => width <= limit && height <= limit), `uploaded ${JSON.stringify(sizes)}`);
  assert.ok(sizes.some(([width]) => width === limit), `nothing halved down to ${limit}: ${JSON.stringify(sizes)}`);
  const centre = probe(decodePng(await settledScreenshot(page)), 400, 300);
  assert.ok(Math.max(...centre.slice(0, 3)) > 16, `the textured cube is black: ${centre}`);
});
