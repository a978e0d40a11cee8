// The exported page's first frame and bytes in Chromium against three.js loading the binary glTF assimp made of the
// same scene, with the same camera, both pages served by the same loopback server at 800 x 600, runs alternating.
// Also printed: the player's inflater in the page against Node's zlib on the data file's blocks, and each page's
// JS heap after its first frame.
//   node bench.mjs [--writer <web_player_scene>] [--folder <dir>] [--runs N] [--timeout <seconds>] [--player <js>]
//                  [--screenshots <dir>]
// --player serves a player script (markers filled in) in place of the exported one, to time a build before Core
// embeds it. --screenshots saves each side's page after its first timed frame, to compare the framing.
// The writer (bench/web_player_scene.cpp) fills the folder first; without it the folder must hold its files.
// MIVO_PLAYER_NODE_MODULES names the player's packages (the build tree's player/node_modules); without it they come
// from core/export/player/node_modules. With MIVO_BENCH_SMOKE set (and not "0") the writer writes the small scene
// and each side runs once, without ratios.
// Exit status: 0 when both sides drew every run, 1 when one did not, 77 when Node's packages or Chromium are missing.
/* global window, HTMLCanvasElement, HTMLImageElement, ImageBitmap, WebGLRenderingContext, requestAnimationFrame --
   the init script and page.evaluate callbacks run in the browser */
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const playerRoot = path.resolve(here, '../../core/export/player');
const nodeModules = path.resolve(process.env.MIVO_PLAYER_NODE_MODULES ?? path.join(playerRoot, 'node_modules'));
const smoke = Boolean(process.env.MIVO_BENCH_SMOKE) && process.env.MIVO_BENCH_SMOKE !== '0';
const WIDTH = 800;
const HEIGHT = 600;
const SKIPPED = 77;

const { values: options } = parseArgs({
  options: {
    writer: { type: 'string' },
    folder: { type: 'string' },
    runs: { type: 'string', default: smoke ? '1' : '5' },
    timeout: { type: 'string', default: smoke ? '20' : '180' },
    player: { type: 'string' },
    screenshots: { type: 'string' },
  },
});
const runs = Math.max(1, Number.parseInt(options.runs, 10) || 1);
const timeout = Math.max(1, Number(options.timeout) || 1) * 1000;

function fail(message) {
  console.error(message);
  process.exit(1);
}

function skip(message) {
  console.log(`Skipped: ${message}`);
  process.exit(SKIPPED);
}

// The package's module resolution for a node_modules outside the source tree, once the package provides it.
const resolveHook = path.join(playerRoot, 'tests/support/resolve.mjs');
if (fs.existsSync(resolveHook)) await import(pathToFileURL(resolveHook).href);
if (!fs.existsSync(path.join(nodeModules, 'playwright-core')) || !fs.existsSync(path.join(nodeModules, 'three')))
  skip(`no playwright-core or three in ${nodeModules} (run npm ci in core/export/player)`);
const { CHROMIUM, launchBrowser } = await import(
  pathToFileURL(path.join(playerRoot, 'tests/browser/support/browser.mjs')).href);
const { startServer } = await import(pathToFileURL(path.join(playerRoot, 'tests/browser/support/server.mjs')).href);
const { readCameraState, cameraWorldMatrix, cameraProjectionMatrix } = await import(
  pathToFileURL(path.join(playerRoot, 'src/camera/CameraState.mjs')).href);
if (!fs.existsSync(CHROMIUM)) skip(`no Chromium at ${CHROMIUM}`);

const folder = path.resolve(options.folder ?? fs.mkdtempSync(path.join(os.tmpdir(), 'mivo-web-player-')));
if (options.writer) {
  try {
    execFileSync(path.resolve(options.writer), [folder], { stdio: 'inherit' });
  } catch (error) {
    fail(`The scene writer failed: ${error.message}`);
  }
}
const oursFolder = path.join(folder, 'ours');
const glbFile = path.join(folder, 'scene.glb');
const page = fs.existsSync(oursFolder) ? fs.readdirSync(oursFolder).find((name) => name.endsWith('.html')) : null;
if (!page || !fs.existsSync(glbFile)) fail(`${folder} lacks ours/<page>.html or scene.glb: run with --writer`);
const dataName = page.replace(/\.html$/, '.mivoDat');
const scriptName = fs.readdirSync(oursFolder).find((name) => name.endsWith('.js'));

// The data file's description, the zlib blocks of its data part as [file offset, length, inflated length] and
// the number of encoded pictures the player uploads.
function readDataFile(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.length < 8) fail(`${file} has no header`);
  const n1 = bytes.readUInt32LE(0);
  const n2 = bytes.readUInt32LE(4);
  if (8 + n1 + n2 !== bytes.length) fail(`${file}: 8 + N1 + N2 is not its length`);
  const description = JSON.parse(zlib.inflateSync(bytes.subarray(8, 8 + n1)).toString('latin1'));
  const dataStart = 8 + n1;
  const pictures = (description.textures ?? []).filter((texture) => texture.idata)
    .flatMap((texture) => (Array.isArray(texture.idata[0]) ? texture.idata : [texture.idata]));
  const blocksEnd = pictures.length ? Math.min(...pictures.map(([offset]) => offset)) : n2;
  const blocks = [];
  for (let offset = 0; offset + 4 <= blocksEnd;) {
    const length = bytes.readUInt32LE(dataStart + offset);
    const start = dataStart + offset + 4;
    if (offset + 4 + length > blocksEnd) fail(`${file}: the block at ${offset} passes the blocks`);
    blocks.push([start, length, zlib.inflateSync(bytes.subarray(start, start + length)).length]);
    offset += 4 + length;
  }
  return { bytes, description, blocks, pictures: pictures.length };
}

const data = readDataFile(path.join(oursFolder, dataName));

// Our camera as three.js matrices (both column-major) for a canvas of the bench's size.
function cameraMatrices(description) {
  const state = readCameraState(description.camera ?? {});
  const mode = Number.isInteger(description.viewportMode) ? description.viewportMode : 0;
  return {
    world: Array.from(cameraWorldMatrix(state).elements),
    projection: Array.from(cameraProjectionMatrix(state, WIDTH / HEIGHT, mode).elements),
  };
}

const theirsPage = `<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{display:block}</style>
<script type="importmap">
{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}
</script>
</head><body><script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const view = ${JSON.stringify(cameraMatrices(data.description))};
const bench = (window.__mivoBench = { stages: {} });
const renderer = new THREE.WebGLRenderer();
renderer.setPixelRatio(1);
renderer.setSize(innerWidth, innerHeight);
document.body.appendChild(renderer.domElement);
const camera = new THREE.PerspectiveCamera();
camera.matrix.fromArray(view.world);
camera.matrix.decompose(camera.position, camera.quaternion, camera.scale);
camera.projectionMatrix.fromArray(view.projection);
camera.projectionMatrixInverse.copy(camera.projectionMatrix).invert();
const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight(0xffffff, 0x404040, 2));
new GLTFLoader().load('/scene.glb', (gltf) => {
  bench.stages.loaded = performance.now();
  scene.add(gltf.scene);
  renderer.render(scene, camera);
  const gl = renderer.getContext();
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  bench.draws = renderer.info.render.calls;
  if (bench.draws > 0) bench.firstFrame = performance.now();
  else bench.failure = 'three.js drew nothing of the loaded scene';
}, undefined, (error) => { bench.failure = 'GLTFLoader: ' + error.message; });
</script></body></html>`;

// Times the player's inflater over the blocks, passes times, in the page; reports its failure when it cannot.
const inflatePage = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><script type="module">
const result = (window.__mivoInflate = {});
try {
  const { inflate } = await import('/player/src/load/Inflate.mjs');
  const bytes = new Uint8Array(await (await fetch('/ours/${dataName}')).arrayBuffer());
  const blocks = ${JSON.stringify(data.blocks)};
  const times = [];
  for (let pass = 0; pass <= ${runs}; ++pass) {
    const start = performance.now();
    for (const [offset, length, cap] of blocks) {
      const inflated = await inflate(bytes.subarray(offset, offset + length), cap);
      if (inflated.length !== cap) throw new Error('a block inflated to another size');
    }
    // The first pass warms up.
    if (pass > 0) times.push(performance.now() - start);
  }
  result.times = times;
} catch (error) {
  result.failure = String(error?.message ?? error);
}
</script></body></html>`;

// Runs in our page before its scripts: follows the viewer's "loadend", the uploads of encoded pictures (the source
// form of texImage2D) and the draw calls; the first draw after both arms a frame that reads one pixel and stops
// the clock.
function watchPlayer(expectedPictures) {
  const bench = (window.__mivoBench = { stages: {}, uploads: 0, draws: 0, expectedPictures, contexts: 0 });
  const ready = () => bench.stages.loadend !== undefined && bench.uploads >= expectedPictures;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    const context = getContext.call(this, type, ...rest);
    if (context instanceof WebGLRenderingContext) bench.contexts += 1;
    return context;
  };
  const proto = WebGLRenderingContext.prototype;
  const texImage2D = proto.texImage2D;
  proto.texImage2D = function (...args) {
    const source = args[5];
    if (args.length === 6 && (source instanceof HTMLImageElement || source instanceof ImageBitmap ||
      source instanceof HTMLCanvasElement)) {
      bench.uploads += 1;
      if (bench.uploads === expectedPictures) bench.stages.uploads = performance.now();
    }
    return texImage2D.apply(this, args);
  };
  for (const name of ['drawElements', 'drawArrays']) {
    const draw = proto[name];
    proto[name] = function (...args) {
      if (ready()) {
        bench.draws += 1;
        if (bench.stages.draw === undefined) {
          bench.stages.draw = performance.now();
          requestAnimationFrame(() => {
            const bound = this.getParameter(this.FRAMEBUFFER_BINDING);
            this.bindFramebuffer(this.FRAMEBUFFER, null);
            this.readPixels(0, 0, 1, 1, this.RGBA, this.UNSIGNED_BYTE, new Uint8Array(4));
            this.bindFramebuffer(this.FRAMEBUFFER, bound);
            bench.firstFrame = performance.now();
          });
        }
      }
      return draw.apply(this, args);
    };
  }
  window.mivoInit = (viewer) => {
    bench.stages.init = performance.now();
    viewer.addEventListener('progress', (event) => {
      bench.progress = event.progress;
    });
    viewer.addEventListener('loadend', () => {
      bench.stages.loadend = performance.now();
    });
  };
}

// What our page never reached, read from its state when the wait ended.
function oursMissing(state) {
  if (!state) return 'the page never ran the bench\'s init script';
  if (state.stages.init === undefined) return `the player never called mivoInit (typeof Mivo: ${state.mivo})`;
  if (!state.contexts) return 'the player made no WebGL context';
  if (state.stages.loadend === undefined) return `no "loadend" event came (last progress: ${state.progress ?? 'none'})`;
  if (state.uploads < state.expectedPictures)
    return `${state.uploads} of the ${state.expectedPictures} encoded pictures were uploaded`;
  if (state.stages.draw === undefined) return 'no draw call came after "loadend" and the picture uploads';
  return 'the frame after the player\'s first full frame never came';
}

function theirsMissing(state) {
  if (!state) return 'the three.js page never started';
  if (state.failure) return state.failure;
  if (state.stages.loaded === undefined) return 'GLTFLoader never loaded the GLB';
  return 'the first render never finished';
}

// Counts the body bytes of the page's network requests chunk by chunk as they arrive (Playwright's sizes of large
// bodies sometimes come too late or as 0). Resolves to a function that waits, at most `limit` ms, until every
// request has ended and gives their sum, or -1 when one never ended. blob: and data: URLs fetch nothing.
async function watchBodies(cdp) {
  const open = new Set();
  let bytes = 0;
  let allEnded = () => {};
  cdp.on('Network.requestWillBeSent', ({ requestId, request }) => {
    if (/^https?:/.test(request.url)) open.add(requestId);
  });
  cdp.on('Network.dataReceived', ({ requestId, dataLength }) => {
    if (open.has(requestId)) bytes += dataLength;
  });
  const end = ({ requestId }) => {
    if (open.delete(requestId) && open.size === 0) allEnded();
  };
  cdp.on('Network.loadingFinished', end);
  cdp.on('Network.loadingFailed', end);
  await cdp.send('Network.enable');
  return async (limit) => {
    if (open.size) {
      await new Promise((done) => {
        allEnded = done;
        setTimeout(done, limit).unref();
      });
    }
    return open.size ? -1 : bytes;
  };
}

// One page load in a fresh context: the first frame's time, the bytes fetched and the JS heap after the frame,
// or the failure with what never came.
async function measure(browser, url, { init, missing, screenshot }) {
  const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1 });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
    });
    const cdp = await context.newCDPSession(page);
    const received = await watchBodies(cdp);
    if (init) await page.addInitScript(init.script, init.argument);
    await page.goto(url);
    const reached = await page.waitForFunction(() => window.__mivoBench?.firstFrame !== undefined ||
      window.__mivoBench?.failure !== undefined, null, { timeout, polling: 50 }).then(() => true, () => false);
    const state = await page.evaluate(() => (window.__mivoBench ? { ...window.__mivoBench, mivo: typeof window.Mivo } :
      null));
    if (!reached || state?.firstFrame === undefined) {
      const waited = reached ? '' : ` within ${timeout / 1000} s`;
      return { failure: `${missing(state)}${waited}${errors.length ? `; ${errors.join('; ')}` : ''}` };
    }
    if (screenshot) await page.screenshot({ path: screenshot });
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    const bytes = await received(timeout);
    if (bytes < 0) return { failure: 'a request of the page never finished' };
    return { time: state.firstFrame, bytes, heap: usedSize };
  } finally {
    await context.close();
  }
}

async function measureInflate(browser, server) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(server.url('/inflate.html'));
    await page.waitForFunction(() => window.__mivoInflate?.times || window.__mivoInflate?.failure, null,
      { timeout, polling: 50 });
    return await page.evaluate(() => window.__mivoInflate);
  } catch (error) {
    return { failure: error.message };
  } finally {
    await context.close();
  }
}

function nodeInflateTimes() {
  const times = [];
  for (let pass = 0; pass <= runs; ++pass) {
    const start = performance.now();
    for (const [offset, length] of data.blocks) zlib.inflateSync(data.bytes.subarray(offset, offset + length));
    if (pass > 0) times.push(performance.now() - start);
  }
  return times;
}

function median(numbers) {
  const sorted = [...numbers].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const megabytes = (bytes) => (bytes / 1048576).toFixed(2);

function printRatio(what, ours, theirs, unit, target) {
  const ratio = ours / theirs;
  const targetText = target === undefined ? '' : ` (target: at most ${target}x)`;
  console.log(`${what}: ours ${ours.toFixed(1)} ${unit}, three.js ${theirs.toFixed(1)} ${unit}: ` +
    `${ratio.toFixed(2)}x${targetText}`);
}

const server = await startServer({
  '/ours': { folder: oursFolder },
  ...(options.player && scriptName ? { [`/ours/${scriptName}`]: { file: path.resolve(options.player) } } : {}),
  '/scene.glb': { file: glbFile, type: 'model/gltf-binary' },
  '/three': { folder: path.join(nodeModules, 'three') },
  '/player/src': { folder: path.join(playerRoot, 'src') },
  '/theirs.html': theirsPage,
  '/inflate.html': inflatePage,
});
const browser = await launchBrowser();
const results = { ours: [], theirs: [] };
const failures = {};
const sides = {
  ours: {
    url: server.url(`/ours/${page}`),
    init: { script: watchPlayer, argument: data.pictures },
    missing: oursMissing,
  },
  theirs: { url: server.url('/theirs.html'), missing: theirsMissing },
};
try {
  const three = JSON.parse(fs.readFileSync(path.join(nodeModules, 'three/package.json'), 'utf8')).version;
  console.log(`Scene: ${data.blocks.length} data blocks, ${data.pictures} encoded pictures; three.js ${three}; ` +
    `${runs} run(s) a side at ${WIDTH} x ${HEIGHT}`);
  for (let run = 0; run < runs; ++run) {
    for (const [name, side] of Object.entries(sides)) {
      // A side that failed once would only fail again after the same wait.
      if (failures[name]) continue;
      const screenshot = run === 0 && options.screenshots ?
        path.join(path.resolve(options.screenshots), `${name}.png`) : undefined;
      const result = await measure(browser, side.url, { ...side, screenshot });
      if (result.failure) failures[name] = result.failure;
      else results[name].push(result);
    }
  }
  for (const [name, side] of Object.entries(results)) {
    for (const [index, result] of side.entries()) {
      console.log(`${name} run ${index + 1}: first frame ${result.time.toFixed(1)} ms, ${result.bytes} bytes, ` +
        `JS heap ${megabytes(result.heap)} MB`);
    }
  }
  const inflate = await measureInflate(browser, server);
  const inflated = data.blocks.reduce((sum, block) => sum + block[2], 0);
  const nodeTime = median(nodeInflateTimes());
  if (inflate.failure) console.log(`Inflate in the page: not measured (${inflate.failure})`);
  else {
    const pageTime = median(inflate.times);
    console.log(`Inflate of ${megabytes(inflated)} MB in ${data.blocks.length} blocks: player ` +
      `${megabytes(inflated / (pageTime / 1000))} MB/s, Node zlib ${megabytes(inflated / (nodeTime / 1000))} MB/s: ` +
      `${(nodeTime / pageTime).toFixed(2)}x of Node's speed`);
  }
  if (!smoke && results.ours.length && results.theirs.length) {
    const pick = (name, key) => median(results[name].map((result) => result[key]));
    printRatio('First frame, median', pick('ours', 'time'), pick('theirs', 'time'), 'ms', 1.0);
    printRatio('Bytes, median', pick('ours', 'bytes') / 1024, pick('theirs', 'bytes') / 1024, 'KiB', 0.75);
    printRatio('JS heap after the first frame, median', pick('ours', 'heap') / 1048576,
      pick('theirs', 'heap') / 1048576, 'MB');
  }
} finally {
  await browser.close();
  await server.close();
}
for (const [name, failure] of Object.entries(failures)) console.error(`${name} did not draw: ${failure}`);
process.exit(Object.keys(failures).length ? 1 : 0);
