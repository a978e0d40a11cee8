// The fixture exports the geometry and picture tests read back: MIVO_WEB_FIXTURES names their folder, else the
// worktree's build/web-fixtures. Node's zlib splits the files here; the player's own loading is not under test.
import fs from 'node:fs';
import path from 'node:path';
import url from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(url.fileURLToPath(import.meta.url));
export const fixtureFolder = process.env.MIVO_WEB_FIXTURES ?? path.resolve(here, '../../../../../build/web-fixtures');

export function fixtureScenes() {
  if (!fs.existsSync(fixtureFolder)) return [];
  return fs.readdirSync(fixtureFolder).filter((name) => fs.existsSync(path.join(fixtureFolder, name, 'source.json')))
    .sort();
}

export function readSource(scene) {
  return JSON.parse(fs.readFileSync(path.join(fixtureFolder, scene, 'source.json'), 'utf8'));
}

// A packed data file: N1, N2, the compressed description, then the data part; `block` inflates the block at an
// offset. Forms: "file"; "packed", the packer's own export, whose texture ids the source's cube maps use; "inline",
// whose export keeps its packed data as share.mivoDat beside the page.
export function readFileForm(scene, form = 'file') {
  const name = form === 'inline' ? 'share.mivoDat' : `${scene}.mivoDat`;
  const bytes = fs.readFileSync(path.join(fixtureFolder, scene, form, name));
  const n1 = bytes.readUInt32LE(0);
  const document = JSON.parse(zlib.inflateSync(bytes.subarray(8, 8 + n1)).toString('latin1'));
  const data = new Uint8Array(bytes.subarray(8 + n1));
  const block = (offset) => {
    const length = new DataView(data.buffer, data.byteOffset).getUint32(offset, true);
    return new Uint8Array(zlib.inflateSync(data.subarray(offset + 4, offset + 4 + length)));
  };
  return { document, data, block };
}

// The inline form's description and its Base64 text of the pictures.
export function readInlineForm(scene) {
  const page = fs.readFileSync(path.join(fixtureFolder, scene, 'inline', `${scene}.html`), 'latin1');
  const info = /var sceneInfo=atob\('([A-Za-z0-9+/=]*)'\)/.exec(page)[1];
  const imageText = /var sceneData2='([A-Za-z0-9+/=]*)'/.exec(page)[1];
  return { document: JSON.parse(zlib.inflateSync(Buffer.from(info, 'base64')).toString('latin1')), imageText };
}

export function* walk(node) {
  yield node;
  for (const child of node.children ?? []) yield* walk(child);
}

export function sourceFloats(base64) {
  const bytes = Buffer.from(base64, 'base64');
  return Array.from({ length: bytes.length / 4 }, (_, index) => bytes.readFloatLE(index * 4));
}
