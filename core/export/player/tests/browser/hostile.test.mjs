// Damaged and hostile data files end on the data screen, with no page error and a page that still answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { assertWebGL, installClock, useBrowser } from './support/browser.mjs';
import { HUGE_BLOCK_SIZE, deriveVariants, readFixture } from './support/fixtures.mjs';
import {
  SCRIPT_SCENE, advanceUntilLoaded, errorScreens, missingFixtures, recordLoading, serveFixtures,
  viewerPage,
} from './support/viewer.mjs';

const DATA_SCREEN = 'mivo-error mivo-error-file-loading';
const DATA_WARNING = /Mivo: the scene could not be loaded/;

// What each variant needs the player to read before it fails.
const VARIANTS = [
  { name: 'notJson', what: 'a description that is no JSON', skip: missingFixtures },
  { name: 'offsetPastData', what: 'a block offset past the data part', skip: missingFixtures },
  { name: 'lengthPastData', what: 'a block length past the data part', skip: missingFixtures },
  { name: 'deepNesting', what: '10,000 nested children', skip: missingFixtures },
  { name: 'hugeTexture', what: 'a raw texture of 100,000 × 100,000 texels', skip: missingFixtures },
  { name: 'badChecksum', what: 'a block whose Adler-32 is wrong', skip: missingFixtures },
  { name: 'hugePositions', what: 'positions that inflate to 1 GiB of zeros', skip: missingFixtures },
  { name: 'skeletonKeysBack', what: 'skeletal key times that go back', scene: 'skinned', skip: missingFixtures },
];

const browser = useBrowser();
let server;

before(async () => {
  if (missingFixtures) return;
  const derived = new Map();
  const routes = {};
  for (const { name, scene = SCRIPT_SCENE } of VARIANTS) {
    if (!derived.has(scene)) derived.set(scene, deriveVariants(readFixture(scene)));
    routes[`/${name}.mivoDat`] = derived.get(scene)[name];
    routes[`/${name}.html`] = viewerPage(`${name}.mivoDat`);
  }
  server = await serveFixtures(routes);
});
after(async () => {
  await server?.close();
});

for (const { name, what, skip } of VARIANTS) {
  test(`${what} ends on the data screen`, { skip }, async (t) => {
    const view = await browser.newPage(t, { expectedWarnings: [DATA_WARNING] });
    const { page } = view;
    await installClock(page);
    await recordLoading(page);
    await page.goto(server.url(`/${name}.html`));
    await assertWebGL(page);
    assert.equal(await advanceUntilLoaded(page), DATA_SCREEN);
    const screens = await page.evaluate(errorScreens);
    assert.deepEqual(screens.map((screen) => screen.className), [DATA_SCREEN]);
    // The page still answers.
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    if (name === 'hugePositions') {
      // Inflating stopped once the output passed what the key needs, not at the end of the gibibyte.
      const warning = view.warnings.find((text) => DATA_WARNING.test(text));
      const cap = Number(/more than (\d+) bytes/.exec(warning)?.[1]);
      assert.ok(cap < HUGE_BLOCK_SIZE, warning);
    }
  });
}
