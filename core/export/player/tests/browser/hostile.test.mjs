// Damaged and hostile data files end on the data screen (the version screen for another version), with no page
// error and a page that still answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, installClock, runFor } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { deriveVariants, fixtureScenes, readFixture } from './support/fixtures.mjs';
import { addScene, openScenePage } from './support/scenes.mjs';

const browser = useBrowser();
let server;
const skip = fixtureScenes().includes('emissive-cube') ? false : 'the web export fixtures are missing';
const SCREEN_TURNS = 400;

before(async () => {
  server = await startServer({});
});
after(async () => {
  await server?.close();
});

async function screenOf(page) {
  for (let turn = 0; turn < SCREEN_TURNS; ++turn) {
    const screen = await page.evaluate(() => document.querySelector('.mivo-error')?.className ?? null);
    if (screen) return screen;
    if (await page.evaluate(() => window.mivoEvents.includes('loadend'))) return 'loadend';
    await runFor(page, 5);
  }
  return null;
}

test('each damaged variant of a scene ends on its screen and leaves the page answering', { skip }, async (t) => {
  const variants = deriveVariants(readFixture('emissive-cube'));
  for (const [name, bytes] of Object.entries(variants)) {
    const { page } = await openScenePage(browser, t, { expectedWarnings: name === 'version' ? [] : [/Mivo: the scene could not be loaded/] });
    await installClock(page);
    await page.goto(addScene(server, `hostile-${name}`, bytes));
    await assertWebGL(page);
    const expected = name === 'version' ? 'mivo-error mivo-error-version' : 'mivo-error mivo-error-file-loading';
    assert.equal(await screenOf(page), expected, name);
    assert.equal(await page.evaluate(() => 6 * 7), 42, `${name}: the page does not answer`);
  }
});
