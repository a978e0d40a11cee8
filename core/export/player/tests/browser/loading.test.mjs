// Loading in the page: both forms of every fixture end with "loadend" and steady progress, the globals and page
// hooks exist, every ".mivo-viewport" gets its viewer, and "update" listeners follow the event rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SMALL_ELEMENT, assertWebGL, runFor, useBrowser } from './support/browser.mjs';
import { readFixture } from './support/fixtures.mjs';
import {
  SCRIPT_SCENE, advanceUntil, advanceUntilLoaded, assertNonDecreasing, filePageUrl, hasInlinePage, inlinePageUrl,
  missingFixtures, progressValues, recordLoading, scenes, serveFixtures, takeProblems,
  viewerPage,
} from './support/viewer.mjs';

const browser = useBrowser();
let server;
const dataUrl = `/fx/${SCRIPT_SCENE}/file/${SCRIPT_SCENE}.mivoDat`;

// These pages' checks are about events and hooks, not pictures.
const { width, height } = SMALL_ELEMENT;
const TWO_VIEWERS = viewerPage(dataUrl, {
  ...SMALL_ELEMENT,
  body:
    `<div class="mivo-viewport" style="width:${width}px;height:${height}px"></div>` +
    `<script>window.mivoCreate = (element) => new Mivo.Viewport().init(element, ${JSON.stringify(dataUrl)});</script>`,
});

// The page's own mivoInit sees the viewer before its page parts exist and hears its whole loading.
const INIT_HOOK = viewerPage(dataUrl, {
  ...SMALL_ELEMENT,
  head:
    '<script>window.mivoInit = (viewer) => { window.initSeen = { same: viewer.viewport.mivo === viewer, ' +
    'parts: viewer.viewport.children.length, canvas: viewer.canvas, events: [] }; ' +
    'for (const name of ["loadstart", "loadend"]) ' +
    'viewer.addEventListener(name, (e) => window.initSeen.events.push(e.type)); };' +
    '</script>',
});

before(async () => {
  server = await serveFixtures({
    '/two.html': TWO_VIEWERS,
    '/init.html': INIT_HOOK,
    '/one.html': viewerPage(dataUrl, SMALL_ELEMENT),
  });
});
after(async () => {
  await server?.close();
});

async function openViewer(t, url) {
  const view = await browser.newPage(t, { clock: true });
  await recordLoading(view.page);
  await view.page.goto(server.url(url));
  await assertWebGL(view.page);
  return view;
}

const needsFixtures = { skip: missingFixtures };

// Each page waits mostly on the browser's round trips, so a few run side by side.
const fixturePages = { ...needsFixtures, concurrency: 4 };

test('the file and inline page of every fixture reach "loadend" with steady progress', fixturePages, async (t) => {
  const pages = [];
  for (const scene of scenes) {
    pages.push(t.test(`${scene}, file`, async (t) => {
      const { page } = await openViewer(t, filePageUrl(scene));
      assert.equal(await advanceUntilLoaded(page), 'loadend');
      const events = await page.evaluate(() => window.mivoRecord.events.map((event) => event.type));
      assert.deepEqual(events.slice(0, 2), ['loadstart', 'progress']);
      assert.equal(events.filter((type) => type === 'loadstart').length, 1);
      const progress = await progressValues(page);
      assertNonDecreasing(progress, scene);
      assert.equal(progress[0], 0);
      // The download runs to one half, the steps on from there.
      const half = progress.indexOf(0.5);
      assert.ok(half > 0, `no progress of 0.5 in ${progress.join(', ')}`);
      assert.ok(progress.slice(half + 1).every((value) => value > 0.5));
      assert.equal(progress.at(-1), 1);
      const fileName = await page.evaluate(() => document.querySelector('.mivo-viewport').mivo.fileName);
      assert.equal(fileName, `${scene}.mivoDat`);
    }));
    if (!hasInlinePage(scene)) continue;
    pages.push(t.test(`${scene}, inline`, async (t) => {
      const { page } = await openViewer(t, inlinePageUrl(scene));
      assert.equal(await advanceUntilLoaded(page), 'loadend');
      const events = await page.evaluate(() => window.mivoRecord.events.map((event) => event.type));
      assert.ok(!events.includes('loadstart'), 'the inline form downloads nothing');
      const progress = await progressValues(page);
      assertNonDecreasing(progress, scene);
      assert.equal(progress[0], 0);
      assert.equal(progress.at(-1), 1);
    }));
  }
  await Promise.all(pages);
});

test('element.mivo.root is the node the data names as root', { skip: missingFixtures }, async (t) => {
  const { description } = readFixture(SCRIPT_SCENE);
  const { page } = await openViewer(t, '/one.html');
  await advanceUntilLoaded(page);
  const rootId = await page.evaluate(() => document.querySelector('.mivo-viewport').mivo.root?.id);
  assert.equal(rootId, description.rId);
});

test('the page has the Mivo global with its version and classes', needsFixtures, async (t) => {
  const { page } = await openViewer(t, '/one.html');
  const globals = await page.evaluate(() => ({
    version: window.Mivo.version,
    degToRad: window.Mivo.Math.degToRad(180),
    radToDeg: window.Mivo.Math.radToDeg(Math.PI),
    classes: ['Vec3', 'Quaternion', 'Mat3', 'Mat4', 'Color', 'Box3', 'Ray', 'Viewport'].filter(
      (name) => typeof window.Mivo[name] !== 'function',
    ),
  }));
  assert.deepEqual(globals, { version: '3.0.0', degToRad: Math.PI, radToDeg: 180, classes: [] });
});

test('two ".mivo-viewport" elements start two viewers: data-scene and mivoCreate', needsFixtures, async (t) => {
  const { page } = await openViewer(t, '/two.html');
  assert.equal(await advanceUntilLoaded(page, 0), 'loadend');
  assert.equal(await advanceUntilLoaded(page, 1), 'loadend');
  const viewers = await page.evaluate(() =>
    [...document.querySelectorAll('.mivo-viewport')].map((element) => [
      window.mivoRecord.viewers.indexOf(element.mivo),
      element.querySelectorAll(':scope > canvas.mivo-canvas').length,
    ]),
  );
  assert.deepEqual(viewers, [[0, 1], [1, 1]]);
});

test('mivoInit gets the viewer before its page parts and its loading', needsFixtures, async (t) => {
  const { page } = await openViewer(t, '/init.html');
  await advanceUntilLoaded(page);
  assert.deepEqual(await page.evaluate(() => window.initSeen), {
    same: true,
    parts: 0,
    canvas: null,
    events: ['loadstart', 'loadend'],
  });
});

test('"Update" listeners: four times, added once, removed for good, one throwing', needsFixtures, async (t) => {
  const view = await openViewer(t, '/one.html');
  const { page } = view;
  await advanceUntilLoaded(page);
  await page.evaluate(() => {
    const viewer = document.querySelector('.mivo-viewport').mivo;
    const seen = { twice: 0, after: 0, payload: null };
    window.updateSeen = seen;
    window.twice = (event) => {
      ++seen.twice;
      seen.payload = event;
    };
    viewer.addEventListener('Update', window.twice);
    viewer.addEventListener('update', window.twice);
    viewer.addEventListener('UPDATE', () => {
      throw new Error('listener failure');
    });
    viewer.addEventListener('update', () => ++seen.after);
  });
  await advanceUntil(page, () => window.updateSeen.after >= 3);
  const seen = await page.evaluate(() => {
    const { twice, after, payload } = window.updateSeen;
    const keys = ['deltaTime', 'idleTime', 'userIdleTime', 'cameraIdleTime'];
    const times = keys.map((key) => Number.isFinite(payload[key]));
    const same = payload.mivo === document.querySelector('.mivo-viewport').mivo;
    return { twice, after, type: payload.type, same, times };
  });
  const all = [true, true, true, true];
  assert.deepEqual(seen, { twice: seen.after, after: seen.after, type: 'update', same: true, times: all });

  await page.evaluate(() => document.querySelector('.mivo-viewport').mivo.removeEventListener('UpDate', window.twice));
  const before = await page.evaluate(() => ({ ...window.updateSeen }));
  await runFor(page, 100);
  const later = await page.evaluate(() => ({ ...window.updateSeen }));
  assert.equal(later.twice, before.twice, 'a removed listener ran');
  assert.ok(later.after > before.after, 'the other listener stopped');

  // Each failure is logged as a console error; those are what this check expects, nothing else.
  assert.equal(takeProblems(view, /console error: Mivo: a "update" listener failed/).length, later.after);
});
