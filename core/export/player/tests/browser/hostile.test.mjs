// Damaged and hostile data files end on the data screen, with no page error and a page that still answers; the
// slowest of the hostile files do so within the time and heap bounds the unit check holds every one of them to.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { assertWebGL, useBrowser } from './support/browser.mjs';
import { HUGE_BLOCK_SIZE, deriveVariants, readFixture } from './support/fixtures.mjs';
import { HOSTILE_FILES, HOSTILE_SCENE } from './support/hostileFiles.mjs';
import { playerScript } from './support/scenes.mjs';
import {
  SCRIPT_SCENE, advanceUntilLoaded, errorScreens, loadOutcome, missingFixtures, recordLoading, serveFixtures,
  viewerPage,
} from './support/viewer.mjs';

const DATA_SCREEN = 'mivo-error mivo-error-file-loading';
const DATA_WARNING = /Mivo: the scene could not be loaded/;
const MERGE_WARNING = /could not be merged/;
// The hostile files that take longest to refuse in Node, and the bounds every hostile file is held to there.
const SLOWEST = ['nodesPastCap', 'mergedNodes', 'spacedDescription', 'smallObjects', 'twoMillionChildren'];
const TIME_BOUND_MS = 2000;
const HEAP_BOUND_MB = 512;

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
  // The player under test, as the build tree made it.
  routes['/hostile/mivo.js'] = playerScript();
  const fixture = readFixture(HOSTILE_SCENE);
  for (const name of SLOWEST) {
    const { merge, build } = HOSTILE_FILES[name];
    routes[`/hostile/${name}.mivoDat`] = build(fixture);
    routes[`/hostile/${name}.html`] = viewerPage(merge ? `${HOSTILE_SCENE}.mivoDat` : `${name}.mivoDat`,
      { script: '/hostile/mivo.js' });
  }
  routes[`/hostile/${HOSTILE_SCENE}.mivoDat`] = fixture.bytes;
  server = await serveFixtures(routes);
});
after(async () => {
  await server?.close();
});

for (const { name, what, skip } of VARIANTS) {
  test(`${what} ends on the data screen`, { skip }, async (t) => {
    const view = await browser.newPage(t, { expectedWarnings: [DATA_WARNING], clock: true });
    const { page } = view;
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

// Runs in the page before its scripts: the real time (the clock is not installed) when an error screen appears.
function watchScreens() {
  new MutationObserver(() => {
    if (document.querySelector('.mivo-viewport > .mivo-error')) window.mivoScreenTime ??= performance.now();
  }).observe(document, { childList: true, subtree: true });
}

for (const name of SLOWEST) {
  const { what, merge } = HOSTILE_FILES[name];
  test(`${what} ends on the data screen within ${TIME_BOUND_MS} ms and a JS heap of ${HEAP_BOUND_MB} MB`,
    { skip: missingFixtures }, async (t) => {
      const view = await browser.newPage(t, { expectedWarnings: [merge ? MERGE_WARNING : DATA_WARNING] });
      const { page } = view;
      await recordLoading(page);
      await page.addInitScript(watchScreens);
      const cdp = await view.context.newCDPSession(page);
      await page.goto(server.url(`/hostile/${name}.html`));
      await assertWebGL(page);
      const outcome = await page.waitForFunction(loadOutcome, 0, { polling: 20, timeout: 120_000 });
      let milliseconds;
      if (merge) {
        assert.equal(await outcome.jsonValue(), 'loadend', 'the scene merged into loads');
        milliseconds = await page.evaluate(async (url) => {
          const start = performance.now();
          const merged = await document.querySelector('.mivo-viewport').mivo.merge(url);
          return merged ? null : performance.now() - start;
        }, `${name}.mivoDat`);
        assert.notEqual(milliseconds, null, 'the merge went through');
      } else {
        assert.equal(await outcome.jsonValue(), DATA_SCREEN);
        milliseconds = await page.evaluate(() => {
          const start = window.mivoRecord.events.find((event) => event.type === 'loadstart').time;
          return window.mivoScreenTime - start;
        });
      }
      // The page's JS heap as bench.mjs reads it, once the file is refused.
      const { usedSize } = await cdp.send('Runtime.getHeapUsage');
      const megabytes = Math.round(usedSize / 2 ** 20);
      t.diagnostic(`${name}: ${Math.round(milliseconds)} ms, JS heap ${megabytes} MB`);
      assert.ok(milliseconds < TIME_BOUND_MS, `${Math.round(milliseconds)} ms`);
      assert.ok(megabytes < HEAP_BOUND_MB, `a JS heap of ${megabytes} MB`);
      assert.equal(await page.evaluate(() => 6 * 7), 42, 'the page still answers');
    });
}
