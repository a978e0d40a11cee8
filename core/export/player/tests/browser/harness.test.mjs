// The harness itself: page problems fail the check, declared warnings do not, and the installed clock moves only
// when the check advances it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, assertWebGL, installClock, runFor } from './support/browser.mjs';
import { useServer } from './support/server.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { assertMatchesBaseline, probe } from './support/pixels.mjs';

const PAGE = '<!doctype html><meta charset="utf-8"><body style="margin:0;background:#00ff00"></body>';
// A blue square on green; moved by a few pixels it must no longer match its baseline.
const square = (left) =>
  '<!doctype html><meta charset="utf-8"><body style="margin:0;background:#00ff00">' +
  `<div style="position:absolute;left:${left}px;top:8px;width:24px;height:24px;background:#0000ff"></div></body>`;
const browser = useBrowser();
const server = useServer({ '/page.html': PAGE, '/square.html': square(8), '/moved.html': square(14) });

test('page errors, console errors and undeclared warnings fail the check', async (t) => {
  const cases = [
    { script: () => setTimeout(() => { throw new Error('boom'); }), problem: /page error: .*boom/ },
    { script: () => console.error('bad'), problem: /console error: bad/ },
    { script: () => console.warn('odd'), problem: /unexpected console warning: odd/ },
  ];
  for (const { script, problem } of cases) {
    const view = await browser.newPage(t);
    await view.page.goto(server.url('/page.html'));
    await view.page.evaluate(script);
    await view.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await assert.rejects(view.finish(), (error) => problem.test(error.message), String(problem));
  }
});

test('declared warnings pass, and must appear', async (t) => {
  const shown = await browser.newPage(t, { expectedWarnings: ['Mivo: expected'] });
  await shown.page.goto(server.url('/page.html'));
  await shown.page.evaluate(() => console.warn('Mivo: expected here'));
  await shown.finish();
  const missing = await browser.newPage(t, { expectedWarnings: ['Mivo: expected'] });
  await missing.page.goto(server.url('/page.html'));
  await assert.rejects(missing.finish(), /did not appear/);
});

test('the installed clock runs timers and frames only when advanced; pages have WebGL and their size', async (t) => {
  const { page } = await browser.newPage(t, { width: 320, height: 200, deviceScaleFactor: 2 });
  await installClock(page);
  await page.goto(server.url('/page.html'));
  await assertWebGL(page);
  await page.evaluate(() => {
    window.fired = [];
    setTimeout(() => window.fired.push('timer'), 1000);
    requestAnimationFrame(() => window.fired.push('frame'));
  });
  assert.deepEqual(await page.evaluate(() => window.fired), []);
  await runFor(page, 999);
  assert.deepEqual(await page.evaluate(() => window.fired), ['frame']);
  await runFor(page, 1);
  assert.deepEqual(await page.evaluate(() => window.fired), ['frame', 'timer']);
  const screenshot = await page.screenshot();
  assert.deepEqual(probe(screenshot, 639, 399), [0, 255, 0, 255]);
  assert.equal(await page.evaluate(() => document.body.clientWidth), 320);
});

test('screenshots match their reviewed baseline; a moved shape or a missing baseline fails and leaves pictures', async (t) => {
  const output = fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-pixels-'));
  process.env.MIVO_BROWSER_OUTPUT = output;
  t.after(() => {
    delete process.env.MIVO_BROWSER_OUTPUT;
    fs.rmSync(output, { recursive: true });
  });
  const { page } = await browser.newPage(t, { width: 64, height: 48 });
  const shot = async (name) => {
    await page.goto(server.url(name));
    return page.screenshot();
  };
  assertMatchesBaseline(await shot('/square.html'), 'harness-square');
  const moved = await shot('/moved.html');
  assert.throws(() => assertMatchesBaseline(moved, 'harness-square'), /% of the pixels differ/);
  assert.ok(fs.existsSync(path.join(output, 'harness-square.actual.png')));
  assert.ok(fs.existsSync(path.join(output, 'harness-square.diff.png')));
  assert.throws(() => assertMatchesBaseline(moved, 'harness-square', output), /no baseline/);
  assert.ok(fs.existsSync(path.join(output, 'harness-square.candidate.png')));
});
