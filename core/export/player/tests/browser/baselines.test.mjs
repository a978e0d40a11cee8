// The static scene as a whole, compared with reviewed pictures: an environment background around a specular
// sphere, a spherical background, a textured cube with a turned, repeated and mirrored picture, the floor with its
// ground shadow, a lightmap, a floor that mirrors the scene, a glass sphere that refracts it and the glow of
// light above the threshold.
import { test } from 'node:test';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import { fixtureScenes } from './support/fixtures.mjs';
import { assertMatchesBaseline } from './support/pixels.mjs';
import {
  addScene, changedScene, loadScene, openScenePage, pictureCount, settledScreenshot,
} from './support/scenes.mjs';
import { GL_SPY } from './support/glSpy.mjs';
import {
  closeEmissiveCube, environmentSphere, floorWithShadow, glassSphere, lightmappedCube, reflectingFloor, texturedCube,
} from './support/sceneChanges.mjs';

const browser = useBrowser();
const server = useServer();
const scenes = fixtureScenes();
const skip = scenes.includes('environment') ? false : 'the web export fixtures are missing';

const CASES = [
  { name: 'environment-sphere', scene: 'environment', change: environmentSphere },
  { name: 'spherical-background', scene: 'background-3' },
  { name: 'textured-cube', scene: 'textured-materials', change: texturedCube },
  { name: 'floor-shadow', scene: 'two-cubes', change: floorWithShadow },
  { name: 'lightmap', scene: 'emissive-cube', change: lightmappedCube },
  { name: 'floor-reflection', scene: 'two-cubes', change: reflectingFloor },
  { name: 'glass-refraction', scene: 'textured-materials', change: glassSphere },
  { name: 'emissive-glow', scene: 'emissive-cube', change: closeEmissiveCube },
];

for (const { name, scene, change } of CASES) {
  test(`${name} matches its baseline`, { skip }, async (t) => {
    const { page } = await openScenePage(browser, t);
    await loadScene(page, addScene(server, name, changedScene(scene, change)), {
      initScript: GL_SPY,
      pictures: pictureCount(scene),
    });
    await assertWebGL(page);
    assertMatchesBaseline(await settledScreenshot(page), name);
  });
}
