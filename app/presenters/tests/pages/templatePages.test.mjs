// Every shipped page template as the export writes it (WriteTemplatePages), opened in one browser: each loads
// cleanly under its title, and what each page adds to the player works.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { useBrowser, runFor } from '../../../../core/export/player/tests/browser/support/browser.mjs';
import { useServer } from '../../../../core/export/player/tests/browser/support/server.mjs';
import { changedRegion, decodePng } from '../../../../core/export/player/tests/browser/support/pixels.mjs';
import { openScenePage, openScene } from '../../../../core/export/player/tests/browser/support/scenes.mjs';
import { advanceUntil } from '../../../../core/export/player/tests/browser/support/viewer.mjs';

const PAGES = process.env.MIVO_TEMPLATE_PAGES ?? '';
const LIST = path.join(PAGES, 'pages.json');
const pages = fs.existsSync(LIST) ? JSON.parse(fs.readFileSync(LIST, 'utf8')) : [];
const skip = pages.length ? false : 'the template pages are missing';
const browser = useBrowser();
const server = useServer({ '/pages': { folder: PAGES } });
// The window holds the widest page: a 260-pixel panel beside the 800 × 600 box.
const WINDOW = { width: 1200, height: 700 };
const FADE_IN_AND_ACCUMULATION_MS = 2500;
// A channel that moves by more than this is a pixel that changed; a region of fewer pixels did not change.
const CHANGED = 24;
const FEW = 200;

// Runs before the page's scripts: records each viewer's events in window.pageRecord from its init on, and
// whether the player's own progress bar ever enters the page.
function recordPage() {
  const record = { events: [], progressBars: 0 };
  window.pageRecord = record;
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const added of change.addedNodes) if (added.classList?.contains('mivo-progressBar')) record.progressBars += 1;
    }
  }).observe(document, { childList: true, subtree: true });
  let mivo;
  Object.defineProperty(window, 'Mivo', {
    configurable: true,
    get: () => mivo,
    set: (value) => {
      mivo = value;
      const init = value.Viewport.prototype.init;
      value.Viewport.prototype.init = function (element, data) {
        for (const name of ['loadend', 'snapshotstart', 'visibilitychange']) {
          this.addEventListener(name, (event) => record.events.push({ type: event.type, index: event.index, node: event.node?.name }));
        }
        return init.call(this, element, data);
      };
    },
  });
}

function loadEnded() {
  return window.pageRecord.events.some((event) => event.type === 'loadend') ||
    document.querySelector('.mivo-error') !== null;
}

const recorded = (page, type) =>
  page.evaluate((name) => window.pageRecord.events.filter((event) => event.type === name), type);

// The viewport element's pixels after the fade-in and the accumulation.
async function settledViewport(page) {
  await runFor(page, FADE_IN_AND_ACCUMULATION_MS);
  return decodePng(await page.locator('.mivo-viewport').screenshot({ animations: 'disabled' }));
}

function setVisible(page, name, visible) {
  return page.evaluate(({ name, visible }) => document.querySelector('.mivo-viewport').mivo.root.children
    .find((node) => node.name === name).setVisible(visible), { name, visible });
}

// The cube's centre in viewport coordinates, from the pixels it leaves when hidden.
async function cubeCentre(page, name) {
  const shown = await settledViewport(page);
  await setVisible(page, name, false);
  const region = changedRegion(shown, await settledViewport(page), CHANGED);
  await setVisible(page, name, true);
  assert.ok(region.count > FEW, `${name} covers ${region.count} pixels`);
  return region.centre;
}

async function clickRow(page, name) {
  await page.locator('.tree-row', { hasText: name }).click();
}

// What each page adds, checked once it has loaded.
const CHECKS = {
  'progress': async (page) => {
    const fill = await page.evaluate(() => ({
      width: document.getElementById('page-progress-fill').style.width,
      hidden: document.getElementById('page-progress').hidden,
      bars: window.pageRecord.progressBars,
    }));
    assert.deepEqual(fill, { width: '100%', hidden: false, bars: 0 });
  },
  'round-progress': async (page) => {
    const arc = await page.evaluate(() => ({
      d: document.getElementById('page-round-arc').getAttribute('d'),
      bars: window.pageRecord.progressBars,
    }));
    assert.match(arc.d, /Z$/, 'the arc is closed');
    assert.equal(arc.bars, 0);
  },
  'snapshots': async (page) => {
    const buttons = page.locator('#page-snapshots button');
    assert.equal(await buttons.count(), 1);
    const [button, viewport] = await Promise.all([buttons.first().boundingBox(), page.locator('.mivo-viewport').boundingBox()]);
    assert.ok(button.y >= viewport.y + viewport.height, 'the button lies below the viewport');
    await buttons.first().click();
    assert.deepEqual((await recorded(page, 'snapshotstart')).map((event) => event.index), [0]);
  },
  'snapshot-buttons': async (page) => {
    const style = await page.evaluate(() => {
      const buttons = document.querySelectorAll('.mivo-viewport .mivo-button');
      const computed = getComputedStyle(buttons[0]);
      return { count: buttons.length, background: computed.backgroundColor, radius: computed.borderRadius };
    });
    assert.equal(style.count, 1);
    // The default rule's background and corners.
    assert.notEqual(style.background, 'rgba(0, 0, 0, 0.3)');
    assert.notEqual(style.radius, '12px');
  },
  'scene-tree': async (page) => {
    const names = await page.locator('.tree-name').allTextContents();
    assert.deepEqual(names, ['First cube', 'Second cube']);
    const before = await settledViewport(page);
    await page.locator('.tree-row', { hasText: 'Second cube' }).locator('.tree-toggle').click();
    assert.deepEqual((await recorded(page, 'visibilitychange')).map((event) => event.node), ['Second cube']);
    assert.ok(changedRegion(before, await settledViewport(page), CHANGED).count > FEW, 'the cube\'s pixels changed');
  },
  'multiple-selection': async (page) => {
    const selected = () => page.locator('.tree-row.tree-selected').allTextContents();
    const plain = await settledViewport(page);
    await clickRow(page, 'First cube');
    assert.deepEqual(await selected(), ['First cube']);
    assert.ok(changedRegion(plain, await settledViewport(page), CHANGED).count > FEW, 'the second cube is ghosted');
    await clickRow(page, 'Second cube');
    assert.deepEqual(await selected(), ['First cube', 'Second cube']);
    assert.ok(changedRegion(plain, await settledViewport(page), CHANGED).count < FEW, 'nothing is ghosted');
  },
  'node-metadata': async (page) => {
    const [x, y] = await cubeCentre(page, 'First cube');
    await page.locator('.mivo-viewport').click({ position: { x, y } });
    const cells = await page.locator('#page-metadata td').allTextContents();
    assert.deepEqual(cells, ['id', '7']);
  },
};

for (const { folder, title, form, path: pagePath } of pages.filter((entry) => entry.form !== 'noscript')) {
  test(`${title} (${form}) loads under its title`, { skip }, async (t) => {
    const { page } = await openScenePage(browser, t, WINDOW);
    await page.addInitScript(recordPage);
    await openScene(page, server.url(`/pages/${pagePath}`));
    await advanceUntil(page, loadEnded);
    assert.equal((await recorded(page, 'loadend')).length, 1, 'one "loadend", no error screen');
    assert.equal(await page.evaluate(() => document.querySelector('title').textContent), title);
    await CHECKS[folder]?.(page);
  });
}

test('with JavaScript off, the page exported with noScript on says it needs JavaScript', { skip }, async () => {
  const entry = pages.find((candidate) => candidate.form === 'noscript');
  const context = await browser.browser.newContext({ javaScriptEnabled: false });
  try {
    const page = await context.newPage();
    await page.goto(server.url(`/pages/${entry.path}`));
    // Playwright's text search passes over noscript elements, so the heading is found by its class.
    const heading = page.locator('.mivo-error-container-h1');
    assert.equal(await heading.textContent(), 'Unable to access JavaScript');
    assert.ok(await heading.isVisible());
  } finally {
    await context.close();
  }
});
