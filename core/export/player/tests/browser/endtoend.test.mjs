// The program's own exports in a page: `Mivo --export-js` writes the script and `Mivo --export` the data file of
// the emissive cube's scene, and a hand-written page of both shows the cube as the fixture's own export does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { useBrowser, assertWebGL } from './support/browser.mjs';
import { startServer } from './support/server.mjs';
import { fixturesFolder, fixtureScenes } from './support/fixtures.mjs';
import { assertColor, decodePng, probe } from './support/pixels.mjs';
import { loadScene, openScenePage, scenePage, settledScreenshot } from './support/scenes.mjs';

const PROGRAM = process.env.MIVO_PROGRAM;
const SCENE = path.join(fixturesFolder(), 'emissive-cube', 'scene.mivoScene');
const FIXTURE_DATA = path.join(fixturesFolder(), 'emissive-cube', 'file', 'emissive-cube.mivoDat');
const skip = !PROGRAM || !fs.existsSync(PROGRAM)
  ? 'the program is not built (MIVO_PROGRAM names it)'
  : !fixtureScenes().includes('emissive-cube') || !fs.existsSync(SCENE) ? 'the web export fixtures are missing' : false;
const TOLERANCE = 4;

const browser = useBrowser();
let server;
let work;

// Runs the program as the batch checks do: its own user folders, the offscreen platform, in the work folder.
function runProgram(args) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-endtoend-'));
  const env = { ...process.env, LC_ALL: 'C.UTF-8', QT_QPA_PLATFORM: 'offscreen', HOME: root, TMPDIR: path.join(root, 'tmp') };
  for (const [name, folder] of [['XDG_CONFIG_HOME', 'config'], ['XDG_DATA_HOME', 'data'], ['XDG_CACHE_HOME', 'cache'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    env[name] = path.join(root, folder);
  }
  for (const folder of ['tmp', 'config', 'data', 'cache', 'runtime']) fs.mkdirSync(path.join(root, folder), { mode: 0o700 });
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return execFileSync(PROGRAM, args, { cwd: work, env, encoding: 'utf8', timeout: 120000 });
}

before(async () => {
  if (skip) return;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-endtoend-work-'));
  runProgram(['--export-js', '--export-js-filename=mivo.js']);
  runProgram(['--export', SCENE, 'x.mivoDat']);
  server = await startServer({});
  server.set('/player.js', { bytes: fs.readFileSync(path.join(work, 'mivo.js')), type: 'text/javascript' });
  server.set('/x.mivoDat', { bytes: fs.readFileSync(path.join(work, 'x.mivoDat')) });
  server.set('/fixture.mivoDat', { bytes: fs.readFileSync(FIXTURE_DATA) });
  server.set('/x.html', scenePage('/x.mivoDat'));
  server.set('/fixture.html', scenePage('/fixture.mivoDat'));
});
after(async () => {
  await server?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The cube's pixel at the centre and the background's in a corner.
async function probesOf(t, page) {
  const view = await openScenePage(browser, t);
  await loadScene(view.page, server.url(page));
  await assertWebGL(view.page);
  const picture = decodePng(await settledScreenshot(view.page));
  return { centre: probe(picture, 400, 300), corner: probe(picture, 2, 2) };
}

test('the program\'s script and data file show the emissive cube', { skip }, async (t) => {
  const expected = await probesOf(t, '/fixture.html');
  const actual = await probesOf(t, '/x.html');
  assert.notDeepEqual(expected.centre, expected.corner, 'the fixture shows no cube');
  assertColor(actual.centre, expected.centre, TOLERANCE, 'centre of the cube');
  assertColor(actual.corner, expected.corner, TOLERANCE, 'background');
});
