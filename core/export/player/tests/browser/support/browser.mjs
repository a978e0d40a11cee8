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
    // A page of its own context; its problems are asserted when the test t ends.
    newPage: (t, pageOptions) => openPage(session.browser, t, pageOptions),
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
// check expects (each must then appear).
export async function openPage(browser, t, { width = 800, height = 600, deviceScaleFactor = 1, expectedWarnings = [] } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor });
  // Playwright's 30 s for a navigation or a screenshot is short when every core draws in software: the C++
  // window checks wait two minutes too.
  context.setDefaultTimeout(PAGE_TIMEOUT);
  const page = await context.newPage();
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
    await context.close();
    assert.deepEqual(problems, [], 'the page reported problems');
    for (const pattern of expectedWarnings) {
      assert.ok(warnings.some((text) => matchesAny(text, [pattern])), `the console warning ${pattern} did not appear`);
    }
  };
  t.after(finish);
  return { page, context, problems, warnings, finish };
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
// the two calls.
export async function installClock(page, time = CLOCK_START) {
  await page.clock.install({ time });
  await page.clock.pauseAt(time + 3_600_000);
}

// Advances the installed clock, firing every timer and frame due on the way.
export async function runFor(page, milliseconds) {
  await page.clock.runFor(milliseconds);
}
