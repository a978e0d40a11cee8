// Loading over the ways a server may send the data file, and in a page the browser has hidden.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { assertWebGL, useBrowser } from './support/browser.mjs';
import { dataFilePath } from './support/fixtures.mjs';
import {
  SCRIPT_SCENE, advanceUntilLoaded, assertNonDecreasing, loadOutcome, missingFixtures,
  progressValues, recordLoading, serveFixtures, viewerPage,
} from './support/viewer.mjs';


const browser = useBrowser();
let server;

before(async () => {
  if (missingFixtures) return;
  const bytes = fs.readFileSync(dataFilePath(SCRIPT_SCENE));
  server = await serveFixtures({
    '/gzip.mivoDat': { bytes, mode: 'gzip' },
    '/gzip.html': viewerPage('gzip.mivoDat'),
    '/chunked.mivoDat': { bytes, mode: 'chunked' },
    '/chunked.html': viewerPage('chunked.mivoDat'),
    '/one.html': viewerPage('chunked.mivoDat'),
  });
});
after(async () => {
  await server?.close();
});

async function openViewer(t, url, { hidden = false } = {}) {
  const view = await browser.newPage(t, { clock: true });
  const { page } = view;
  await recordLoading(page);
  if (hidden) {
    await page.addInitScript(() => {
      Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => true });
    });
  }
  await page.goto(server.url(url));
  await assertWebGL(page);
  return view;
}

for (const mode of ['gzip', 'chunked']) {
  test(`a data file sent ${mode} loads with finite, steady progress`, { skip: missingFixtures }, async (t) => {
    const { page } = await openViewer(t, `/${mode}.html`);
    assert.equal(await advanceUntilLoaded(page), 'loadend');
    const progress = await progressValues(page);
    assert.ok(progress.every(Number.isFinite), `progress ${progress.join(', ')}`);
    assertNonDecreasing(progress, mode);
    // Until the data has arrived (the first value past one half is the steps') no value passes one half.
    const arrival = progress.indexOf(0.5);
    assert.ok(arrival > 0, `no progress of 0.5 in ${progress.join(', ')}`);
    assert.ok(progress.slice(0, arrival).every((value) => value <= 0.5));
    assert.equal(progress.at(-1), 1);
  });
}

// Whether the data has arrived, the steps' progress then waiting.
function arrived() {
  return window.mivoRecord.events.some((event) => event.type === 'progress' && event.progress >= 0.5);
}

test('a hidden page loads with its clock never advanced', { skip: missingFixtures }, async (t) => {
  const { page } = await openViewer(t, '/one.html', { hidden: true });
  await page.waitForFunction(loadOutcome, 0);
  assert.equal(await page.evaluate(loadOutcome, 0), 'loadend');
});

test('a visible page with its clock never advanced waits for the 1 ms timer', { skip: missingFixtures }, async (t) => {
  const { page } = await openViewer(t, '/one.html');
  await page.waitForFunction(arrived);
  // A few turns of the page's task queue: whatever does not wait for a timer has run by then.
  await page.evaluate(async () => {
    for (let turn = 0; turn < 10; ++turn) {
      await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(null);
      });
    }
  });
  assert.equal(await page.evaluate(loadOutcome, 0), null);
  assert.equal(await advanceUntilLoaded(page), 'loadend');
});
