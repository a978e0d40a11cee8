// The script editor's snippets as page scripts (WriteSnippetPages), opened in one browser: each loads without a
// console or page error, the fragments parse alone and run inside a hook, and the hooks do what they show.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { useBrowser, runFor } from '../../../../core/export/player/tests/browser/support/browser.mjs';
import { useServer } from '../../../../core/export/player/tests/browser/support/server.mjs';
import { openScenePage, openScene } from '../../../../core/export/player/tests/browser/support/scenes.mjs';
import { advanceUntil } from '../../../../core/export/player/tests/browser/support/viewer.mjs';

const PAGES = process.env.MIVO_SNIPPET_PAGES ?? '';
const LIST = path.join(PAGES, 'pages.json');
const pages = fs.existsSync(LIST) ? JSON.parse(fs.readFileSync(LIST, 'utf8')) : [];
const skip = pages.length ? false : 'the snippet pages are missing';
const browser = useBrowser();
const server = useServer({ '/pages': { folder: PAGES } });
const WINDOW = { width: 900, height: 700 };
// "Rotating Camera" starts once nothing changed for this long.
const IDLE_BEFORE_ROTATION_MS = 5000;

// Runs before the page's scripts: records each viewer's "loadend" in window.pageRecord. The page's own mivoInit
// stays untouched, since a function declaration would replace a recording accessor.
function recordPage() {
  const record = { loadends: 0 };
  window.pageRecord = record;
  let mivo;
  Object.defineProperty(window, 'Mivo', {
    configurable: true,
    get: () => mivo,
    set: (value) => {
      mivo = value;
      const init = value.Viewport.prototype.init;
      value.Viewport.prototype.init = function (element, data) {
        this.addEventListener('loadend', () => (record.loadends += 1));
        return init.call(this, element, data);
      };
    },
  });
}

function loadEnded() {
  return window.pageRecord.loadends > 0 || document.querySelector('.mivo-error') !== null;
}

// Opens the page until its load ended; gives the page and the texts of the alerts it raised, each dismissed.
async function openSnippetPage(t, pagePath) {
  const { page } = await openScenePage(browser, t, WINDOW);
  const alerts = [];
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.dismiss();
  });
  await page.addInitScript(recordPage);
  await openScene(page, server.url(`/pages/${pagePath}`));
  await advanceUntil(page, loadEnded);
  assert.equal(await page.evaluate(() => window.pageRecord.loadends), 1, 'one "loadend", no error screen');
  return { page, alerts };
}

const cameraYaw = () => document.querySelector('.mivo-viewport').mivo.camera.yaw;

for (const entry of pages) {
  test(`"${entry.snippet}" on "${entry.scene}" runs without an error`, { skip }, async (t) => {
    if (entry.fragment) {
      // Parses alone, as the editor inserts it into any script.
      execFileSync(process.execPath, ['--check', path.join(PAGES, entry.fragment)]);
    }
    const { page, alerts } = await openSnippetPage(t, entry.path);
    await runFor(page, 100);
    if (entry.snippet === 'Traverse Scene Tree') {
      const expected = { 'visibility-tree': ['\u2612 A\n    \u2610 B'], templates: ['\u2612 First cube\n\u2612 Second cube'] };
      assert.deepEqual(alerts, expected[entry.scene]);
    } else {
      assert.deepEqual(alerts, []);
    }
  });
}

test('"Rotating Camera" turns the camera once the page has been idle for 5 seconds', { skip }, async (t) => {
  const entry = pages.find((candidate) => candidate.snippet === 'Rotating Camera');
  const { page } = await openSnippetPage(t, entry.path);
  const before = await page.evaluate(cameraYaw);
  await runFor(page, IDLE_BEFORE_ROTATION_MS / 2);
  assert.equal(await page.evaluate(cameraYaw), before, 'still before the idle time');
  const turned = await advanceUntil(page, (start) => {
    const yaw = document.querySelector('.mivo-viewport').mivo.camera.yaw;
    return yaw !== start ? yaw : null;
  }, before, { step: 50, limit: 2 * IDLE_BEFORE_ROTATION_MS });
  assert.notEqual(turned, before);
});
