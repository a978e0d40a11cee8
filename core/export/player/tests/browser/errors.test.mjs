// The screens a viewer shows instead of its scene: their classes and texts exactly, inserted as the element's
// first child, and shown again rather than doubled.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { assertWebGL, installClock, launchBrowser, openPage, useBrowser } from './support/browser.mjs';
import { deriveVariants, readFixture } from './support/fixtures.mjs';
import {
  SCRIPT_SCENE, advanceUntilLoaded, errorScreens, inlinePageText, missingFixtures, recordLoading, serveFixtures,
  takeProblems, viewerPage,
} from './support/viewer.mjs';

const SERVER_ADVICE = 'Please make sure you properly uploaded all the exported files to server';
const INLINE_ADVICE = "Please make sure you didn't modify the exported file";
const DATA_WARNING = /Mivo: the scene could not be loaded/;

const dataScreen = (advice) => ({
  first: true,
  className: 'mivo-error mivo-error-file-loading',
  headings: [
    ['mivo-error-container-h1', 'Unable to load data'],
    ['mivo-error-container-h2', ''],
    ['mivo-error-container-h3', advice],
  ],
  links: [],
});

const browser = useBrowser();
let server;

// The description text of the inline page, made into other valid Base64 that inflates to nothing.
function corruptedInlinePage() {
  const text = inlinePageText(SCRIPT_SCENE);
  const marker = "sceneInfo=atob('";
  const at = text.indexOf(marker);
  assert.ok(at >= 0, 'the inline page holds no sceneInfo');
  const start = at + marker.length;
  return text.slice(0, start) + 'AAAAAAAA' + text.slice(start + 8);
}

before(async () => {
  if (missingFixtures) return;
  const variants = deriveVariants(readFixture(SCRIPT_SCENE));
  server = await serveFixtures({
    '/short.mivoDat': variants.truncated,
    '/short.html': viewerPage('short.mivoDat'),
    '/missing.html': viewerPage('missing.mivoDat'),
    '/version.mivoDat': variants.version,
    '/version.html': viewerPage('version.mivoDat'),
    '/corrupted.html': corruptedInlinePage(),
    '/good.html': viewerPage(`/fx/${SCRIPT_SCENE}/file/${SCRIPT_SCENE}.mivoDat`),
  });
});
after(async () => {
  await server?.close();
});

async function loadScreens(t, url, expectedWarnings) {
  const view = await browser.newPage(t, { expectedWarnings, clock: true });
  await recordLoading(view.page);
  await view.page.goto(server.url(url));
  await assertWebGL(view.page);
  const outcome = await advanceUntilLoaded(view.page);
  assert.notEqual(outcome, 'loadend', `${url} loaded`);
  return { ...view, screens: await view.page.evaluate(errorScreens) };
}

const warnings = [DATA_WARNING];
const cases = [
  { name: 'a data file one byte short', url: '/short.html', screen: dataScreen(SERVER_ADVICE), warnings },
  // The browser logs the failed request itself; the player's own warning follows.
  {
    name: 'a data file the server does not have',
    url: '/missing.html',
    screen: dataScreen(SERVER_ADVICE),
    warnings,
    httpError: true,
  },
  { name: 'a corrupted inline page', url: '/corrupted.html', screen: dataScreen(INLINE_ADVICE), warnings },
  {
    name: 'data of another version',
    url: '/version.html',
    screen: {
      first: true,
      className: 'mivo-error mivo-error-version',
      headings: [['mivo-error-container-h1', 'Version mismatch, please use mivo.js version 9.9.9']],
      links: [],
    },
    warnings: [],
  },
];

for (const { name, url, screen, warnings, httpError } of cases) {
  test(`${name} shows its screen`, { skip: missingFixtures }, async (t) => {
    const view = await loadScreens(t, url, warnings);
    assert.deepEqual(view.screens, [screen]);
    if (httpError) {
      // The one console error is the browser's own note of the 404.
      assert.equal(takeProblems(view, /console error: Failed to load resource.*404/).length, 1);
    }
  });
}

test('a second failure of a kind already shown shows the same screen again', { skip: missingFixtures }, async (t) => {
  const { page } = await loadScreens(t, '/version.html', []);
  const screens = await page.evaluate(async () => {
    const viewer = document.querySelector('.mivo-viewport').mivo;
    const first = document.querySelector('.mivo-error-version');
    first.style.display = 'none';
    const merged = await viewer.merge('version.mivoDat');
    const same = document.querySelector('.mivo-error-version') === first;
    return { merged, same, shown: first.style.display !== 'none' };
  });
  assert.deepEqual(screens, { merged: false, same: true, shown: true });
  assert.equal((await page.evaluate(errorScreens)).length, 1);
});

test('a browser without WebGL shows the no-WebGL screen', { skip: missingFixtures }, async (t) => {
  const noWebGL = await launchBrowser({ extraArgs: ['--disable-webgl'] });
  t.after(() => noWebGL.close());
  const { page } = await openPage(noWebGL, t);
  await installClock(page);
  await page.goto(server.url('/good.html'));
  // The one check whose context check expects none.
  assert.equal(await page.evaluate(() => document.createElement('canvas').getContext('webgl')), null);
  await page.waitForFunction(() => document.querySelector('.mivo-viewport > .mivo-error') !== null);
  assert.deepEqual(await page.evaluate(errorScreens), [
    {
      first: true,
      className: 'mivo-error mivo-error-no-webgl',
      headings: [
        ['mivo-error-container-h1', 'Unable to initialize WebGL'],
        ['mivo-error-container-h2', 'Looks like your browser does not support it.'],
        [
          'mivo-error-container-h3',
          'Mivo needs WebGL to display graphics, so please consider upgrading your browser or graphics driver ' +
            'to support WebGL.',
        ],
      ],
      links: [['https://www.mivo.example/', 'Mivo']],
    },
  ]);
});
