// Scene pages for the drawing checks: the player script as LoadCoreJS fills it, a page with one 800 × 600
// viewport element loading a data file, and data files made from the fixtures with their description changed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { installClock, runFor } from './browser.mjs';
import { makeBlock, packFile, readFixture } from './fixtures.mjs';
import { decodePng } from './pixels.mjs';

const PACKAGE = fileURLToPath(new URL('../../../', import.meta.url));
// Turns of the installed clock a load may take; each turn also lets the page's fetch and decoding go on.
const LOAD_TURNS = 400;
const FADE_IN_AND_ACCUMULATION_MS = 2500;
// Settled pictures taken while waiting for what the page clock does not drive.
const SETTLE_TURNS = 40;

let script = null;

// Software GL reads presented frames back for the compositor and says so in the console of whichever page drew
// first: a note of the driver, not of the page.
const DRIVER_NOTE = /GL Driver Message \(OpenGL, Performance, .*\): GPU stall due to ReadPixels/;

// A page of the browser session whose check ignores the driver's notes, and only those.
export async function openScenePage(session, t, options) {
  const view = await session.newPage(t, { ...options, clock: true });
  const { problems } = view;
  // Not enumerable, so the harness's comparison of the list with [] still sees only its items.
  Object.defineProperty(problems, 'push', {
    value: (...items) => Array.prototype.push.apply(problems, items.filter((item) => !DRIVER_NOTE.test(item))),
    enumerable: false,
  });
  return view;
}

// The build tree's script when CTest names it, else one bundled now from the sources.
function playerSource() {
  const built = process.env.MIVO_PLAYER_SCRIPT;
  if (built && fs.existsSync(built)) return fs.readFileSync(built, 'utf8');
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-player-')), 'core.js');
  const nodeModules = process.env.MIVO_PLAYER_NODE_MODULES ?? path.join(PACKAGE, 'node_modules');
  execFileSync(process.execPath, [path.join(PACKAGE, 'build.mjs'), '--out', out, '--node-modules', nodeModules]);
  return fs.readFileSync(out, 'utf8');
}

export function playerScript({ hiDpi = true } = {}) {
  script ??= playerSource();
  return script
    .replaceAll('{{VER_MAJOR}}', '3')
    .replaceAll('{{VER_MINOR}}', '0')
    .replaceAll('{{VER_BUILD}}', '0')
    .replaceAll('{{YEAR}}', '2026')
    .replaceAll('$SUPPORT_HI_DPI', hiDpi ? 'true' : 'false');
}

// Records the viewer's events in window.mivoEvents before it loads.
const RECORDER = `<script>
window.mivoEvents = [];
window.mivoInit = (viewer) => {
  for (const name of ['loadstart', 'loadend'])
    viewer.addEventListener(name, () => window.mivoEvents.push(name));
};
</script>`;

// after: markup that follows the viewport element.
export function scenePage(dataUrl, { width = 800, height = 600, after = '' } = {}) {
  return '<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">' +
    `<div class="mivo-viewport" style="width:${width}px;height:${height}px" data-scene="${dataUrl}"></div>${after}` +
    `${RECORDER}<script src="/player.js"></script></body></html>`;
}

// The fixture's data file with its description changed by change(description, addBlock), which edits in place;
// addBlock(payload) appends a block to the data part and gives its offset.
export function changedScene(scene, change = () => {}) {
  const fixture = readFixture(scene);
  const description = structuredClone(fixture.description);
  const added = [];
  let size = fixture.data.length;
  const addBlock = (payload) => {
    const block = makeBlock(zlib.deflateSync(payload));
    added.push(block);
    size += block.length;
    return size - block.length;
  };
  change(description, addBlock);
  return packFile(description, Buffer.concat([fixture.data, ...added]));
}

// Serves the scene as /<name>.html with its data file, the player as /player.js.
export function addScene(server, name, bytes, pageOptions) {
  server.set('/player.js', { bytes: Buffer.from(playerScript()), type: 'text/javascript' });
  server.set(`/${name}.mivoDat`, { bytes });
  server.set(`/${name}.html`, scenePage(`/${name}.mivoDat`, pageOptions));
  return server.url(`/${name}.html`);
}

// Opens the page with the clock installed (and an init script run before the page's own, when given).
export async function openScene(page, url, { initScript } = {}) {
  await installClock(page);
  if (initScript) await page.addInitScript({ content: initScript });
  await page.goto(url);
}

// Advances the clock until "loadend"; fails when the load ends otherwise or takes longer than its turns.
export async function runUntilLoaded(page) {
  for (let turn = 0; turn < LOAD_TURNS; ++turn) {
    if (await loaded(page)) return;
    if (await page.evaluate(() => document.querySelector('.mivo-error') !== null)) break;
    await runFor(page, 5);
  }
  assert.fail(`${page.url()} did not reach "loadend"`);
}

export function loaded(page) {
  return page.evaluate(() => window.mivoEvents.includes('loadend'));
}

// pictures: how many decoded pictures to wait for after "loadend" (they replace their thumbnails when ready);
// counting them needs the GL spy as the init script.
export async function loadScene(page, url, options = {}) {
  await openScene(page, url, options);
  await runUntilLoaded(page);
  for (let turn = 0; turn < LOAD_TURNS && options.pictures; ++turn) {
    if ((await page.evaluate(() => window.glSpy.pictures.length)) >= options.pictures) return;
    await runFor(page, 5);
  }
  if (options.pictures) assert.fail(`${url}: fewer than ${options.pictures} pictures were uploaded`);
}

// The encoded pictures of a fixture's description.
export function pictureCount(scene) {
  return readFixture(scene).description.textures.filter((texture) => texture.idata).length;
}

// The page after the fade-in and the accumulation, as a PNG; CSS fades are finished, not waited for.
export async function settledScreenshot(page) {
  await runFor(page, FADE_IN_AND_ACCUMULATION_MS);
  return page.screenshot({ animations: 'disabled' });
}

// The first settled picture, decoded, that meets the condition; the last one tried when none does. For what comes on
// the browser's own time rather than the page clock's, such as a restored context and the rebuild after it.
export async function settledPictureWhen(page, condition) {
  let picture = null;
  for (let turn = 0; turn < SETTLE_TURNS; ++turn) {
    picture = decodePng(await settledScreenshot(page));
    if (condition(picture)) break;
  }
  return picture;
}
