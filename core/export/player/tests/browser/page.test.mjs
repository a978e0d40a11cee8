// The viewer's page parts: its default style rules beside the page's own, the progress bar's removal, the
// full-screen button, merging other data and the suppressed context menu.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SMALL_ELEMENT, assertWebGL, runFor, useBrowser } from './support/browser.mjs';
import { deriveVariants, readFixture } from './support/fixtures.mjs';
import { startServer } from './support/server.mjs';
import {
  SCRIPT_SCENE, advanceUntilLoaded, errorScreens, missingFixtures, recordLoading, serveFixtures, takeProblems,
  viewerPage,
} from './support/viewer.mjs';

const DATA_URL = `/fx/${SCRIPT_SCENE}/file/${SCRIPT_SCENE}.mivoDat`;
// The first selector of every group of default rules.
const GROUP_SELECTORS = [
  '.mivo-viewport', '.mivo-canvas', '.mivo-button', '.mivo-ul', '.mivo-error', '.mivo-progressBar',
  '.mivo-progressIndicator', '.mivo-fullscreen',
];
const BUTTON_GROUP = ['.mivo-button', '.mivo-button:hover', '.mivo-button:focus', '@keyframes mivo-fadeIn'];

const browser = useBrowser();
let server;
let otherOrigin;
const needsFixtures = { skip: missingFixtures };

before(async () => {
  if (missingFixtures) return;
  otherOrigin = await startServer({ '/other.css': { bytes: '.mivo-ul{color:red}', type: 'text/css' } });
  // The checks here are about style rules and page parts, not pictures.
  const { width, height } = SMALL_ELEMENT;
  const second = `<div class="mivo-viewport" style="width:${width}px;height:${height}px" data-scene="${DATA_URL}"></div>`;
  server = await serveFixtures({
    '/two.html': viewerPage(DATA_URL, { ...SMALL_ELEMENT, body: second }),
    '/own-button.html': viewerPage(DATA_URL, { ...SMALL_ELEMENT, head: '<style>.mivo-button{color:rgb(1, 2, 3)}</style>' }),
    '/cross-origin.html': viewerPage(DATA_URL, {
      ...SMALL_ELEMENT,
      head: `<link rel="stylesheet" href="${otherOrigin.url('/other.css')}">`,
    }),
    '/one.html': viewerPage(DATA_URL, SMALL_ELEMENT),
    '/version.mivoDat': deriveVariants(readFixture(SCRIPT_SCENE)).version,
  });
});
after(async () => {
  await server?.close();
  await otherOrigin?.close();
});

async function openLoaded(t, url, options) {
  const view = await browser.newPage(t, { ...options, clock: true });
  await recordLoading(view.page);
  await view.page.goto(server.url(url));
  await assertWebGL(view.page);
  assert.equal(await advanceUntilLoaded(view.page), 'loadend');
  return view;
}

// Per readable sheet of the page: its owner's tag and its selectors (keyframes as "@keyframes name").
function sheetSelectors() {
  return [...document.styleSheets].map((sheet) => {
    let rules = [];
    try {
      rules = [...sheet.cssRules];
    } catch {
      return { owner: sheet.ownerNode.tagName, unreadable: true, selectors: [] };
    }
    return {
      owner: sheet.ownerNode.tagName,
      selectors: rules.map((rule) => rule.selectorText ?? `@keyframes ${rule.name}`),
    };
  });
}

test('the default rules go in once, in one sheet, for two viewers', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/two.html');
  const sheets = await page.evaluate(sheetSelectors);
  assert.equal(sheets.length, 1);
  const selectors = sheets[0].selectors;
  for (const selector of [...GROUP_SELECTORS, ...BUTTON_GROUP]) {
    assert.equal(selectors.filter((candidate) => candidate === selector).length, 1, selector);
  }
});

test('a page with its own ".mivo-button" rule keeps it and gets none of that group', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/own-button.html');
  const [own, defaults] = await page.evaluate(sheetSelectors);
  assert.deepEqual(own.selectors, ['.mivo-button']);
  for (const selector of BUTTON_GROUP) assert.ok(!defaults.selectors.includes(selector), selector);
  for (const selector of GROUP_SELECTORS.filter((candidate) => candidate !== '.mivo-button')) {
    assert.ok(defaults.selectors.includes(selector), selector);
  }
  const color = await page.evaluate(() => {
    const button = document.createElement('button');
    button.className = 'mivo-button';
    document.body.appendChild(button);
    return getComputedStyle(button).color;
  });
  assert.equal(color, 'rgb(1, 2, 3)');
});

test('a style sheet of another origin is skipped without an error', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/cross-origin.html');
  const [foreign, defaults] = await page.evaluate(sheetSelectors);
  assert.deepEqual(foreign, { owner: 'LINK', unreadable: true, selectors: [] });
  assert.ok(defaults.selectors.includes('.mivo-ul'));
});

test('the progress bar is gone 500 ms after "loadend"', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/one.html');
  const elapsed = await page.evaluate(
    () => performance.now() - window.mivoRecord.events.find((event) => event.type === 'loadend').time,
  );
  const bar = () => document.querySelectorAll('.mivo-progressBar').length;
  assert.ok(elapsed < 499, `checked only ${elapsed} ms after "loadend"`);
  await runFor(page, 499 - elapsed);
  assert.equal(await page.evaluate(bar), 1, 'the bar went before 500 ms');
  await runFor(page, 1);
  assert.equal(await page.evaluate(bar), 0, 'the bar is still there at 500 ms');
});

test('toggleFullscreenMode enters and leaves full screen and swaps the button', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/one.html');
  // A click is the user gesture full screen needs; the player's button calls toggleFullscreenMode with itself.
  const state = () => [
    document.querySelector('.mivo-fullscreen').getAttribute('class'),
    document.fullscreenElement?.className ?? null,
  ];
  assert.deepEqual(await page.evaluate(state), ['mivo-fullscreen mivo-fullscreen-on', null]);
  await page.click('.mivo-fullscreen');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.deepEqual(await page.evaluate(state), ['mivo-fullscreen mivo-fullscreen-off', 'mivo-viewport']);
  await page.click('.mivo-fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === null);
  assert.deepEqual(await page.evaluate(state), ['mivo-fullscreen mivo-fullscreen-on', null]);
});

test('merge of data of another version shows the version screen', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/one.html');
  const merged = await page.evaluate(() => document.querySelector('.mivo-viewport').mivo.merge('/version.mivoDat'));
  assert.equal(merged, false);
  const screens = await page.evaluate(errorScreens);
  assert.deepEqual(
    screens.map((screen) => [screen.className, screen.headings]),
    [
      [
        'mivo-error mivo-error-version',
        [['mivo-error-container-h1', 'Version mismatch, please use mivo.js version 9.9.9']],
      ],
    ],
  );
});

test('merge of a missing file leaves the scene as it was', needsFixtures, async (t) => {
  const expectedWarnings = [/Mivo: "\/nothing.mivoDat" could not be merged/];
  const view = await openLoaded(t, '/one.html', { expectedWarnings });
  const result = await view.page.evaluate(async () => {
    const viewer = document.querySelector('.mivo-viewport').mivo;
    const { root } = viewer;
    const children = root?.children?.length;
    const merged = await viewer.merge('/nothing.mivoDat');
    return { merged, sameRoot: viewer.root === root, sameChildren: root?.children?.length === children };
  });
  assert.deepEqual(result, { merged: false, sameRoot: true, sameChildren: true });
  assert.deepEqual(await view.page.evaluate(errorScreens), []);
  // The browser's own note of the 404 is the one console error this check expects.
  assert.equal(takeProblems(view, /console error: Failed to load resource.*404/).length, 1);
});

test('the context menu is suppressed on the element', needsFixtures, async (t) => {
  const { page } = await openLoaded(t, '/one.html');
  const prevented = await page.evaluate(() => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
    document.querySelector('.mivo-canvas').dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(prevented, true);
});
