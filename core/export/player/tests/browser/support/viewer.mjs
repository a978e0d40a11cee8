// Pages that start the player on the fixture exports, the record of their viewers' events, and the page states
// the checks wait for. Every viewer a page starts is recorded through `mivoInit`, which the page itself may
// still define after this script: the recording wraps it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fixturesFolder, fixtureScenes } from './fixtures.mjs';
import { startServer } from './server.mjs';

export const FIXTURES_ROUTE = '/fx';
export const SCRIPT_NAME = 'mivo-3.0.0.js';
// The fixture whose script the checks' own pages load.
export const SCRIPT_SCENE = 'emissive-cube';

export const scenes = fixtureScenes();
export const missingFixtures = scenes.length
  ? false
  : 'the web export fixtures are missing (MIVO_WEB_FIXTURES or build/web-fixtures)';

export function scriptUrl(scene = SCRIPT_SCENE) {
  return `${FIXTURES_ROUTE}/${scene}/file/${SCRIPT_NAME}`;
}

export function filePageUrl(scene) {
  return `${FIXTURES_ROUTE}/${scene}/file/${scene}.html`;
}

export function inlinePageUrl(scene) {
  return `${FIXTURES_ROUTE}/${scene}/inline/${scene}.html`;
}

export function hasInlinePage(scene) {
  return fs.existsSync(path.join(fixturesFolder(), scene, 'inline', `${scene}.html`));
}

export function inlinePageText(scene) {
  return fs.readFileSync(path.join(fixturesFolder(), scene, 'inline', `${scene}.html`), 'utf8');
}

// A page of one viewer of width × height loading `dataUrl`, with `head` before it and `body` after it.
export function viewerPage(dataUrl, { head = '', body = '', script = scriptUrl(), width = 800, height = 600 } = {}) {
  return (
    `<!doctype html><html><head><meta charset="utf-8">${head}</head><body style="margin:0">` +
    `<div class="mivo-viewport" style="width:${width}px;height:${height}px" data-scene="${dataUrl}"></div>${body}` +
    `<script src="${script}"></script></body></html>`
  );
}

// A server of the fixture folder plus `routes`.
export function serveFixtures(routes = {}) {
  return startServer({ [FIXTURES_ROUTE]: { folder: fixturesFolder() }, ...routes });
}

// Runs in the page before its own scripts.
function recordViewers() {
  const record = { viewers: [], events: [] };
  window.mivoRecord = record;
  let pageInit;
  Object.defineProperty(window, 'mivoInit', {
    configurable: true,
    get: () => (viewer) => {
      const index = record.viewers.length;
      record.viewers.push(viewer);
      for (const name of ['loadstart', 'progress', 'loadend']) {
        viewer.addEventListener(name, (event) =>
          record.events.push({ viewer: index, type: event.type, progress: event.progress, time: performance.now() }),
        );
      }
      if (typeof pageInit === 'function') pageInit(viewer);
    },
    set: (value) => {
      pageInit = value;
    },
  });
}

// Records every viewer and its loading events in `window.mivoRecord`; call before navigating.
export async function recordLoading(page) {
  await page.addInitScript(recordViewers);
}

// How a viewer's loading ended so far: 'loadend', the class of its error screen, or null.
export function loadOutcome(index = 0) {
  const record = window.mivoRecord;
  if (record.events.some((event) => event.viewer === index && event.type === 'loadend')) return 'loadend';
  const element = record.viewers[index]?.viewport;
  const screen = element?.querySelector(':scope > .mivo-error');
  return screen ? screen.className : null;
}

// Advances the installed clock in steps until `predicate(arg)` holds in the page; gives its value. The bound is
// page time, so a load that never ends fails instead of hanging.
export async function advanceUntil(page, predicate, arg, { step = 10, limit = 60000 } = {}) {
  for (let elapsed = 0; ; elapsed += step) {
    const value = await page.evaluate(predicate, arg);
    if (value) return value;
    const what = predicate.name || 'the state';
    assert.ok(elapsed < limit, `the page did not reach ${what} within ${limit} ms of page time`);
    await page.clock.runFor(step);
  }
}

// Advances the clock until viewer `index` ends its loading; gives the outcome.
export function advanceUntilLoaded(page, index = 0, options = {}) {
  return advanceUntil(page, loadOutcome, index, options);
}

// The progress values of viewer `index`, in order.
export function progressValues(page, index = 0) {
  return page.evaluate(
    (viewer) =>
      window.mivoRecord.events
        .filter((event) => event.viewer === viewer && event.type === 'progress')
        .map((event) => event.progress),
    index,
  );
}

export function assertNonDecreasing(values, what) {
  for (let at = 1; at < values.length; ++at) {
    const order = `${what}: progress ${values[at]} follows ${values[at - 1]} (${values.join(', ')})`;
    assert.ok(values[at] >= values[at - 1], order);
  }
}

// The error screens of the first viewport element: classes, and per heading its class and text content.
export function errorScreens() {
  const element = document.querySelector('.mivo-viewport');
  return [...element.querySelectorAll('.mivo-error')].map((screen) => ({
    first: screen === element.firstElementChild,
    className: screen.className,
    headings: [...screen.querySelectorAll('h1, h2, h3')].map((heading) => [heading.className, heading.textContent]),
    links: [...screen.querySelectorAll('a')].map((link) => [link.href, link.textContent]),
  }));
}

// Which loading steps the player has, as Node sees its modules: checks that need a step the player does not have
// yet skip, naming it. An import that fails here counts as a full list, so such checks still run.
// Removes the page problems matching `pattern` that a check expects (the browser's note of a 404, a listener's
// logged failure) from what fails it; gives them for the check to count.
export function takeProblems(view, pattern) {
  const taken = view.problems.filter((problem) => pattern.test(problem));
  view.problems.splice(0, view.problems.length, ...view.problems.filter((problem) => !taken.includes(problem)));
  return taken;
}
