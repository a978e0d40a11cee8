// Loads a data file in Node as a viewer does, through the same modules in the same order (readDataFile, the data
// blocks, the loading steps in the step queue), with a WebGL context that does nothing and a picture decoder that
// decodes nothing, and prints how it ended as one line of JSON:
//   node loadInNode.mjs <data file> [--merge <data file>] [--zlibjs]
// { ends: 'loaded' | 'data screen' | 'version screen' | 'fault', message, milliseconds, peakBytes, polluted }
// With --merge the first file is the scene's and the second is merged into it as Viewport.merge does; the time
// (processor time, in milliseconds) counts from reading the last file. --zlibjs takes DecompressionStream away, so
// the player inflates with zlib.js as in a browser without it. peakBytes is the process's peak resident memory,
// JavaScript heap included.
import fs from 'node:fs';
import vm from 'node:vm';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { DataBlocks } from '../../src/load/DataBlocks.mjs';
import { DataError } from '../../src/load/DataError.mjs';
import { loadingSteps } from '../../src/load/LoadingSteps.mjs';
import { VersionMismatch, readDataFile } from '../../src/load/Loader.mjs';
import { MergedData } from '../../src/load/MergedData.mjs';
import { StepQueue } from '../../src/page/StepQueue.mjs';

const VERSION = '3.0.0';
const nodeModules = process.env.MIVO_PLAYER_NODE_MODULES ?? path.resolve(import.meta.dirname, '../../node_modules');

// Every call answers as a context that has what is asked and draws nothing; constants are distinct numbers.
function quietContext() {
  const constants = new Map();
  const answers = {
    canvas: { addEventListener() {} },
    isContextLost: () => false,
    getExtension: () => null,
    getParameter: () => 4096,
    getShaderParameter: () => true,
    getProgramParameter: () => true,
    getAttribLocation: () => 0,
  };
  return new Proxy(answers, {
    get(target, name) {
      if (Object.hasOwn(target, name)) return target[name];
      if (typeof name === 'string' && /^[A-Z][A-Z0-9_]*$/.test(name)) {
        if (!constants.has(name)) constants.set(name, 0x10000 + constants.size);
        return constants.get(name);
      }
      if (name === 'checkFramebufferStatus') return () => this.get(target, 'FRAMEBUFFER_COMPLETE');
      return () => ({});
    },
  });
}

async function loadScene(bytes) {
  const { description, dataPart, imageText } = await readDataFile(bytes, VERSION);
  const scene = {
    viewer: { addEventListener() {}, invalidate() {} },
    gl: quietContext(),
    description,
    blocks: new DataBlocks(dataPart),
    imageText,
    emit() {},
  };
  await new StepQueue(loadingSteps(scene)).run();
  return scene;
}

async function merge(scene, bytes) {
  const { description, dataPart, imageText } = await readDataFile(bytes, VERSION);
  scene.mergedData ??= new MergedData(scene);
  await scene.mergedData.add({ description, blocks: new DataBlocks(dataPart), imageText, parent: scene.root });
}

function ending(error) {
  if (!error) return { ends: 'loaded', message: '' };
  if (error instanceof VersionMismatch) return { ends: 'version screen', message: error.message };
  if (error instanceof DataError) return { ends: 'data screen', message: error.message };
  return { ends: 'fault', message: `${error.name}: ${error.message}` };
}

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { merge: { type: 'string' }, zlibjs: { type: 'boolean', default: false } },
});
if (values.zlibjs) {
  delete globalThis.DecompressionStream;
  // zlib.js attaches Zlib to the global object, as the page's script does.
  vm.runInThisContext(fs.readFileSync(path.join(nodeModules, 'zlibjs', 'bin', 'inflate.min.js'), 'utf8'));
}
globalThis.createImageBitmap = async () => ({ width: 16, height: 16 });

// Processor time, not wall time: a check running beside others on a loaded machine measures the same work.
let start = process.cpuUsage();
let error = null;
try {
  const scene = await loadScene(new Uint8Array(fs.readFileSync(positionals[0])));
  if (values.merge) {
    const bytes = new Uint8Array(fs.readFileSync(values.merge));
    start = process.cpuUsage();
    await merge(scene, bytes);
  }
} catch (caught) {
  error = caught;
}
const used = process.cpuUsage(start);
const milliseconds = (used.user + used.system) / 1000;
const result = {
  ...ending(error),
  milliseconds,
  peakBytes: process.resourceUsage().maxRSS * 1024,
  polluted: Object.prototype.polluted !== undefined || Object.hasOwn(Object.prototype, 'polluted'),
};
console.log(JSON.stringify(result));
