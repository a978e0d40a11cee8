// One headless Chromium per test file, with the software GL every machine has, and pages that fail their check on
// any page error, console error or console warning the check did not declare.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.MIVO_CHROMIUM ?? '/usr/bin/chromium';

export const BROWSER_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
];

// Playwright refuses --user-data-dir with launch(); it gives every launch a fresh profile folder of its own in the
// temporary folder and removes it on close, which is the fresh profile each run needs.
export function launchBrowser({ extraArgs = [] } = {}) {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...BROWSER_ARGS, ...extraArgs] });
}

// Registers the browser of this test file: launched before its first test, closed after its last.
export function useBrowser(options = {}) {
  const session = {
    browser: null,
    // Pages whose checks have ended, on their blank document, for checks that ask for the installed clock.
    idleClockPages: [],
    // A page whose problems are asserted when the test t ends: with { clock: true } a page of the file's earlier
    // checks on a new document with the clock installed, else one of its own context.
    newPage: (t, pageOptions) => openSessionPage(session, t, pageOptions),
  };
  before(async () => {
    session.browser = await launchBrowser(options);
  });
  after(async () => {
    await session.browser?.close();
  });
  return session;
}

const PAGE_TIMEOUT = 120_000;

// The viewport element of checks on events, states and page parts rather than pictures: the software GL reads
// every drawn frame back for the compositor, at a cost that grows with the canvas's pixels.
export const SMALL_ELEMENT = { width: 160, height: 120 };

// Notes the browser's GL layer prints about its own speed (a read-back stalls the software GPU), not the page's.
const BROWSER_NOTES = [/GL Driver Message \(OpenGL, Performance,/];

function matchesAny(text, patterns) {
  return patterns.some((pattern) => (typeof pattern === 'string' ? text.includes(pattern) : pattern.test(text)));
}

// width and height in CSS pixels; expectedWarnings: strings or regular expressions of the console warnings the
// check expects (each must then appear). A page of its own context, closed with it when the test t ends.
export async function openPage(browser, t, { width = 800, height = 600, deviceScaleFactor = 1, expectedWarnings = [] } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor });
  // Playwright's 30 s for a navigation or a screenshot is short when every core draws in software: the C++
  // window checks wait two minutes too.
  context.setDefaultTimeout(PAGE_TIMEOUT);
  const page = await context.newPage();
  return watchPage(t, page, expectedWarnings, () => context.close());
}

// Each context costs the browser new renderer processes, seconds of processor time where a navigation in a page
// it has costs a fraction, so the checks that run on the installed clock share pages: a check gets a page whose
// last check has ended, on a blank document, without that check's listeners and init scripts, resized to its
// viewport. The clock's state is the context's, so such pages are never shared between checks at the same time,
// and a new document's page time goes on from where the last check left it: checks compare page times, never read
// one as time since the page opened.
async function openSessionPage(session, t, { clock = false, ...options } = {}) {
  if (!clock) return openPage(session.browser, t, options);
  const { width = 800, height = 600, deviceScaleFactor = 1, expectedWarnings = [] } = options;
  const at = session.idleClockPages.findIndex((idle) => idle.deviceScaleFactor === deviceScaleFactor);
  let page;
  if (at >= 0) {
    [{ page }] = session.idleClockPages.splice(at, 1);
    const size = page.viewportSize();
    if (size.width !== width || size.height !== height) await page.setViewportSize({ width, height });
  } else {
    const context = await session.browser.newContext({ viewport: { width, height }, deviceScaleFactor });
    context.setDefaultTimeout(PAGE_TIMEOUT);
    page = await context.newPage();
    await installClock(page);
  }
  const listeners = new Map(page.eventNames().map((name) => [name, page.listeners(name)]));
  const initScripts = [];
  const addInitScript = page.addInitScript;
  page.addInitScript = async (...args) => {
    const script = await addInitScript.apply(page, args);
    initScripts.push(script);
    return script;
  };
  const release = async () => {
    delete page.addInitScript;
    for (const name of page.eventNames()) {
      const kept = listeners.get(name) ?? [];
      for (const listener of page.listeners(name)) if (!kept.includes(listener)) page.off(name, listener);
    }
    try {
      for (const script of initScripts) await script.dispose();
      // A new document stops whatever the check's page still had going, before the next check listens.
      await page.goto('about:blank');
      session.idleClockPages.push({ page, deviceScaleFactor });
    } catch {
      await page.context().close();
    }
  };
  return watchPage(t, page, expectedWarnings, release);
}

// Collects the page's problems and warnings for the check t; its finish ends the page with `end` and asserts them.
function watchPage(t, page, expectedWarnings, end) {
  const problems = [];
  const warnings = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.stack ?? error.message}`));
  page.on('console', (message) => {
    const where = message.location()?.url;
    const text = where ? `${message.text()} (${where})` : message.text();
    if (message.type() === 'error') problems.push(`console error: ${text}`);
    else if (message.type() === 'warning' && !matchesAny(text, BROWSER_NOTES)) {
      warnings.push(text);
      if (!matchesAny(text, expectedWarnings)) problems.push(`unexpected console warning: ${text}`);
    }
  });
  let finished = false;
  const finish = async () => {
    if (finished) return;
    finished = true;
    await end();
    assert.deepEqual(problems, [], 'the page reported problems');
    for (const pattern of expectedWarnings) {
      assert.ok(warnings.some((text) => matchesAny(text, [pattern])), `the console warning ${pattern} did not appear`);
    }
  };
  t.after(finish);
  return { page, context: page.context(), problems, warnings, finish };
}

// A missing GL must never pass for the player's no-WebGL screen, so scene checks start with this.
export async function assertWebGL(page) {
  const hasContext = await page.evaluate(() => document.createElement('canvas').getContext('webgl') !== null);
  assert.ok(hasContext, 'canvas.getContext("webgl") gives no context in this browser');
}

export const CLOCK_START = Date.UTC(2026, 0, 1);

// Fakes timers, requestAnimationFrame and performance from here on and holds them still until runFor; call it
// before navigating. An installed clock otherwise keeps pace with the wall clock, which no check may depend on; it
// pauses an hour on, since a pause at a time already passed is refused, and a loaded machine passes `time` between
// the two calls. The clock belongs to the page's context and stays installed and held across its navigations, so
// a second call for that context changes nothing.
const clockContexts = new WeakSet();
export async function installClock(page, time = CLOCK_START) {
  if (clockContexts.has(page.context())) return;
  clockContexts.add(page.context());
  await page.clock.install({ time });
  await page.clock.pauseAt(time + 3_600_000);
}

// Advances the installed clock, firing every timer and frame due on the way.
export async function runFor(page, milliseconds) {
  await page.clock.runFor(milliseconds);
}
