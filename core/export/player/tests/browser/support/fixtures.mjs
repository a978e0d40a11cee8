// Reads the exporter's fixture exports and derives the damaged variants the browser checks load. The packed file:
// N1, N2 (little-endian u32 at 0 and 4), N1 bytes of zlib-compressed JSON description, then the N2-byte data part
// of blocks (LE u32 length L + an L-byte zlib stream) and picture files.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const REPOSITORY = fileURLToPath(new URL('../../../../../../', import.meta.url));
const ZERO_CHUNK = 1 << 20;
export const HUGE_BLOCK_SIZE = 1 << 30;

export function fixturesFolder() {
  return process.env.MIVO_WEB_FIXTURES ?? path.join(REPOSITORY, 'build', 'web-fixtures');
}

export function fixtureScenes(folder = fixturesFolder()) {
  if (!fs.existsSync(folder)) return [];
  return fs
    .readdirSync(folder)
    .filter((scene) => fs.existsSync(dataFilePath(scene, folder)))
    .sort();
}

// The scenes with a binary glTF export, GLB-only ones included: { scene, file } in name order.
export function glbFixtures(folder = fixturesFolder()) {
  if (!fs.existsSync(folder)) return [];
  return fs
    .readdirSync(folder)
    .sort()
    .map((scene) => ({ scene, file: path.join(folder, scene, 'glb', `${scene}.glb`) }))
    .filter(({ file }) => fs.existsSync(file));
}

export function dataFilePath(scene, folder = fixturesFolder()) {
  return path.join(folder, scene, 'file', `${scene}.mivoDat`);
}

// { descriptionBytes, description (parsed), data } of a packed file; throws on a header that does not add up.
export function splitFile(bytes) {
  const buffer = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (buffer.length < 8) throw new Error(`packed data of ${buffer.length} bytes has no header`);
  const n1 = buffer.readUInt32LE(0);
  const n2 = buffer.readUInt32LE(4);
  if (buffer.length !== 8 + n1 + n2) throw new Error(`file of ${buffer.length} bytes is not 8 + ${n1} + ${n2}`);
  const descriptionBytes = zlib.inflateSync(buffer.subarray(8, 8 + n1));
  return {
    descriptionBytes,
    description: JSON.parse(descriptionBytes.toString('utf8')),
    data: buffer.subarray(8 + n1),
  };
}

// The packed file of a description (an object, or JSON text) and a data part.
export function packFile(description, data) {
  const text = typeof description === 'string' ? description : JSON.stringify(description);
  const compressed = zlib.deflateSync(Buffer.from(text, 'utf8'));
  const header = Buffer.alloc(8);
  header.writeUInt32LE(compressed.length, 0);
  header.writeUInt32LE(data.length, 4);
  return Buffer.concat([header, compressed, data]);
}

export function readFixture(scene, folder = fixturesFolder()) {
  const bytes = fs.readFileSync(dataFilePath(scene, folder));
  return { scene, bytes, ...splitFile(bytes) };
}

// The stored zlib stream of the block at offset, checked against the data part.
export function blockStream(data, offset) {
  if (!Number.isInteger(offset) || offset < 0 || offset + 4 > data.length) throw new Error(`no block at ${offset}`);
  const length = data.readUInt32LE(offset);
  if (offset + 4 + length > data.length) throw new Error(`the block at ${offset} of ${length} bytes passes the data`);
  return data.subarray(offset + 4, offset + 4 + length);
}

export function readBlock(data, offset) {
  return zlib.inflateSync(blockStream(data, offset));
}

// A block: its LE u32 length, then the zlib stream.
export function makeBlock(stream) {
  const header = Buffer.alloc(4);
  header.writeUInt32LE(stream.length, 0);
  return Buffer.concat([header, stream]);
}

// The zlib stream of size zero bytes (a whole number of MiB), made from one MiB deflated once: a full flush
// leaves no reference into earlier data, so that piece repeats as it is, and a gibibyte costs milliseconds.
export function deflateZeros(size) {
  if (size % ZERO_CHUNK !== 0) throw new Error('deflateZeros takes whole MiB');
  const piece = zlib.deflateRawSync(Buffer.alloc(ZERO_CHUNK), { level: 9, finishFlush: zlib.constants.Z_FULL_FLUSH });
  const header = Buffer.from([0x78, 0xda]);
  const lastBlock = Buffer.from([0x03, 0x00]); // an empty final block with fixed codes
  // Adler-32 of zeros: a stays 1, b adds 1 per byte.
  const adler = Buffer.alloc(4);
  adler.writeUInt32BE((((size % 65521) << 16) | 1) >>> 0, 0);
  return Buffer.concat([header, ...new Array(size / ZERO_CHUNK).fill(piece), lastBlock, adler]);
}

function firstGeometry(node) {
  if (node.geometries?.length) return node.geometries[0];
  for (const child of node.children ?? []) {
    const found = firstGeometry(child);
    if (found) return found;
  }
  return null;
}

function copyOf(description) {
  return structuredClone(description);
}

// The fixture's first geometry: every hostile variant that damages a block damages its positions, which the
// player reads for any scene with a mesh.
export function geometryOf(description) {
  const geometry = firstGeometry(description.root);
  if (!geometry) throw new Error('the fixture has no geometry');
  return geometry;
}

// A root with depth nested children below it, written as text: no recursion over that depth here.
function nestedDescriptionText(description, depth) {
  const shell = copyOf(description);
  shell.root = { id: shell.rId, f: 1, children: ['CHILDREN'] };
  const [before, after] = JSON.stringify(shell).split('"CHILDREN"');
  let nested = '{"f":1,"id":"leaf"}';
  nested = '{"f":1,"id":"n","children":['.repeat(depth) + nested + ']}'.repeat(depth);
  return before + nested + after;
}

function* nodesOf(node) {
  yield node;
  for (const child of node.children ?? []) yield* nodesOf(child);
}

// The variants a fixture gives: name → packed file bytes.
export function deriveVariants(fixture) {
  const { description, data, bytes } = fixture;
  const variants = {};
  const withDescription = (change) => {
    const copy = copyOf(description);
    change(copy);
    return packFile(copy, data);
  };
  variants.version = withDescription((copy) => {
    copy.version = '9.9.9';
  });
  variants.truncated = Buffer.from(bytes.subarray(0, bytes.length - 1));

  const vertices = geometryOf(description).data.vertices;
  variants.offsetPastData = withDescription((copy) => {
    geometryOf(copy).data.vertices = data.length + 16;
  });
  const longBlock = Buffer.from(data);
  longBlock.writeUInt32LE(data.length, vertices);
  variants.lengthPastData = packFile(description, longBlock);
  variants.notJson = packFile('{"version":"3.0.0","root":', data);
  variants.deepNesting = packFile(nestedDescriptionText(description, 10000), data);
  variants.hugeTexture = withDescription((copy) => {
    const texture = copy.textures.find((candidate) => Number.isInteger(candidate.data));
    texture.w = 100000;
    texture.h = 100000;
  });
  // The zlib stream ends with its Adler-32; its last byte flipped leaves the compressed data intact.
  const badChecksum = Buffer.from(data);
  badChecksum[vertices + 4 + blockStream(data, vertices).length - 1] ^= 0xff;
  variants.badChecksum = packFile(description, badChecksum);
  // The gibibyte block goes after everything else; the positions point at it.
  const grown = Buffer.concat([data, makeBlock(deflateZeros(HUGE_BLOCK_SIZE))]);
  const copy = copyOf(description);
  geometryOf(copy).data.vertices = data.length;
  variants.hugePositions = packFile(copy, grown);
  // A skinned fixture's first skeletal key times, reversed.
  const skinned = [...nodesOf(description.root)].findIndex((node) => node.skeleton?.anims?.[0]?.tts?.length > 1);
  if (skinned >= 0) {
    variants.skeletonKeysBack = withDescription((changed) => {
      const anim = [...nodesOf(changed.root)][skinned].skeleton.anims[0];
      anim.tts.reverse();
    });
  }
  return variants;
}
