// The exporter's fixture exports and zlib.js, for unit tests run from the source tree or by CTest.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const packageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

export const fixturesDir = process.env.MIVO_WEB_FIXTURES ?? path.resolve(packageDir, '../../../build/web-fixtures');
const nodeModules = process.env.MIVO_PLAYER_NODE_MODULES ?? path.join(packageDir, 'node_modules');

// zlib.js attaches `Zlib` to the global object of the script that loads it, as in the page.
export function loadZlib() {
  const context = vm.createContext({});
  vm.runInContext(fs.readFileSync(path.join(nodeModules, 'zlibjs', 'bin', 'inflate.min.js'), 'utf8'), context);
  return context.Zlib;
}

// Every fixture's data file: its name, description stream and data part.
export function fixtureDataFiles() {
  const files = [];
  for (const scene of fs.readdirSync(fixturesDir).sort()) {
    const file = path.join(fixturesDir, scene, 'file', `${scene}.mivoDat`);
    if (!fs.existsSync(file)) continue;
    const bytes = fs.readFileSync(file);
    const n1 = bytes.readUInt32LE(0);
    files.push({ scene, bytes, description: bytes.subarray(8, 8 + n1), data: bytes.subarray(8 + n1) });
  }
  return files;
}

// The zlib streams of the data part's blocks, which run back to back up to the first picture file.
export function blockStreams(data, document) {
  const pictures = (document.textures ?? []).filter((texture) => texture.idata).map((texture) => texture.idata[0]);
  const end = pictures.length ? Math.min(...pictures) : data.length;
  const streams = [];
  for (let offset = 0; offset + 4 <= end; ) {
    const length = data.readUInt32LE(offset);
    streams.push({ offset, bytes: data.subarray(offset + 4, offset + 4 + length) });
    offset += 4 + length;
  }
  return streams;
}
