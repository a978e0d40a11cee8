// Hostile and damaged data files made from a fixture export, each with the screen the player must end on: the
// unit check loads every one in Node on both inflaters, the browser check the slowest in a page. Those of `merge`
// are merged into the fixture's scene as it was exported. Large outputs are zlib streams of pieces deflated once
// and repeated, so that a file inflating to gigabytes takes milliseconds to make and some kilobytes to hold.
import zlib from 'node:zlib';
import { MAX_NODES } from '../../../src/scene/Nodes.mjs';
import { TEXEL_BUDGET } from '../../../src/scene/Textures.mjs';
import { deflateZeros, makeBlock, packFile } from './fixtures.mjs';

export const HOSTILE_SCENE = 'emissive-cube';

const MEBIBYTE = 1 << 20;
const ADLER_BASE = 65521;
const DEEP_LEVELS = 5000;
const DEEP_MARK = '@deep@';
const GL = { RGB: 6407, RGBA: 6408, BYTE: 5121, FLOAT: 5126 };
// A node object of 16 bytes with its comma: a description within its cap holds more than MAX_NODES of them
// without opening more objects than its bytes allow.
const NODE = '{"f":1,"id":""}';

function adler32(bytes) {
  let a = 1;
  let b = 0;
  for (const byte of bytes) {
    a = (a + byte) % ADLER_BASE;
    b = (b + a) % ADLER_BASE;
  }
  return ((b << 16) | a) >>> 0;
}

// The Adler-32 of two runs of bytes from each one's own and the second one's length, as zlib's adler32_combine.
function combineAdler(first, second, secondLength) {
  const rest = secondLength % ADLER_BASE;
  let a = (first & 0xffff) + (second & 0xffff) + ADLER_BASE - 1;
  let b = ((rest * (first & 0xffff)) % ADLER_BASE) + (first >>> 16) + (second >>> 16) + ADLER_BASE - rest;
  a %= ADLER_BASE;
  b %= ADLER_BASE;
  return ((b << 16) | a) >>> 0;
}

// The zlib stream of each part's bytes repeated its count of times, in order ([[bytes, count], ...]). A full flush
// leaves no reference into earlier data, so a part deflated once repeats as it is.
export function repeatedStream(parts) {
  const pieces = [Buffer.from([0x78, 0xda])];
  let adler = 1;
  for (const [bytes, count] of parts) {
    const piece = zlib.deflateRawSync(bytes, { level: 9, finishFlush: zlib.constants.Z_FULL_FLUSH });
    const own = adler32(bytes);
    for (let at = 0; at < count; ++at) {
      pieces.push(piece);
      adler = combineAdler(adler, own, bytes.length);
    }
  }
  // An empty final block with fixed codes, then the checksum.
  const check = Buffer.alloc(4);
  check.writeUInt32BE(adler);
  return Buffer.concat([...pieces, Buffer.from([0x03, 0x00]), check]);
}

// A packed file of a description stream already made and a data part.
function packStream(stream, data) {
  const header = Buffer.alloc(8);
  header.writeUInt32LE(stream.length, 0);
  header.writeUInt32LE(data.length, 4);
  return Buffer.concat([header, stream, data]);
}

// The description's JSON with `change` applied to a copy; a value set to DEEP_MARK becomes a list nested
// DEEP_LEVELS deep, written as text since no recursive conversion reaches that far.
function changedText(description, change) {
  const copy = structuredClone(description);
  change(copy);
  const deep = `${'['.repeat(DEEP_LEVELS)}0${']'.repeat(DEEP_LEVELS)}`;
  return JSON.stringify(copy).replace(`"${DEEP_MARK}"`, deep);
}

function withDescription({ description, data }, change) {
  return packFile(changedText(description, change), data);
}

// The description's text with `count` list items (`item`) in the place of the value `change` marks.
function withRepeatedItems({ description, data }, change, item, count) {
  const mark = '@repeated@';
  const [before, after] = changedText(description, (copy) => change(copy, mark)).split(`"${mark}"`);
  const unit = `${item},`;
  const perPiece = Math.floor(MEBIBYTE / unit.length);
  const parts = [[Buffer.from(before), 1], [Buffer.from(unit.repeat(perPiece)), Math.floor((count - 1) / perPiece)]];
  parts.push([Buffer.from(unit.repeat((count - 1) % perPiece) + item), 1], [Buffer.from(after), 1]);
  return packStream(repeatedStream(parts), data);
}

// The description followed by `size` bytes of spaces in all, which JSON reads as nothing.
function paddedWithSpaces({ description, data }, size) {
  const text = Buffer.from(JSON.stringify(description));
  const spaces = size - text.length;
  const parts = [[text, 1], [Buffer.alloc(MEBIBYTE, 0x20), Math.floor(spaces / MEBIBYTE)]];
  parts.push([Buffer.alloc(spaces % MEBIBYTE, 0x20), 1]);
  return packStream(repeatedStream(parts), data);
}

// The fixture's description stream with the first bit flipped, from its third byte on, that leaves a code-length
// code zlib refuses: zlib.js alone reads such a stream forever or into gigabytes.
function flippedCodes({ bytes }) {
  const n1 = bytes.readUInt32LE(0);
  const stream = bytes.subarray(8, 8 + n1);
  for (let at = 2; at < stream.length; ++at) {
    for (let bit = 0; bit < 8; ++bit) {
      const flipped = Buffer.from(stream);
      flipped[at] ^= 1 << bit;
      try {
        zlib.inflateSync(flipped);
      } catch (error) {
        if (/invalid code lengths set/.test(error.message)) return packStream(flipped, bytes.subarray(8 + n1));
      }
    }
  }
  throw new Error('no bit of the description stream leaves a refused code-length code');
}

// The first texture of a kind (a cube map or a flat raw texture) with `changes`, each face pointing at a block of
// faceBytes zeros after the data part: a file that would load but for its size.
function withTexture({ description, data }, cube, changes, faceBytes) {
  const copy = structuredClone(description);
  const texture = copy.textures.find((candidate) => Array.isArray(candidate.data) === cube && !candidate.idata);
  Object.assign(texture, changes);
  const block = makeBlock(deflateZeros(faceBytes));
  const offsets = Array.from({ length: cube ? 6 : 1 }, (_, face) => data.length + face * block.length);
  texture.data = cube ? offsets : offsets[0];
  return packFile(copy, Buffer.concat([data, ...offsets.map(() => block)]));
}

// A description that holds no more than `fields` of the fixture's, for files merged into its scene.
function mergedOnly({ description, data }, fields) {
  const copy = { version: description.version, rId: description.rId, root: description.root, ...fields };
  return packFile(copy, data);
}

// Each object of the description also holds "__proto__" and "constructor" as own keys, as JSON.parse makes them.
function withPrototypeKeys({ description, data }) {
  const copy = structuredClone(description);
  const pending = [copy];
  while (pending.length) {
    const value = pending.pop();
    for (const child of Object.values(value)) if (child !== null && typeof child === 'object') pending.push(child);
    if (Array.isArray(value)) continue;
    for (const key of ['__proto__', 'constructor']) {
      const own = { value: { polluted: true }, enumerable: true, configurable: true, writable: true };
      Object.defineProperty(value, key, own);
    }
  }
  return packFile(copy, data);
}

// The fixture's first node with geometries.
function geometryNode(root) {
  const pending = [root];
  while (pending.length) {
    const node = pending.pop();
    if (node.geometries?.length) return node;
    pending.push(...(node.children ?? []));
  }
  throw new Error('the fixture has no geometry node');
}

// name: { what, ends: 'loaded' | 'data screen' | 'version screen', message (of the data error), merge, build }.
export const HOSTILE_FILES = {
  asExported: { what: 'the fixture as exported', ends: 'loaded', build: ({ bytes }) => bytes },
  prototypeKeys: { what: '"__proto__" and "constructor" in every object', ends: 'loaded', build: withPrototypeKeys },
  flippedCodes: {
    what: 'one bit flipped in the description stream\'s codes',
    ends: 'data screen',
    message: /damaged zlib stream/,
    build: flippedCodes,
  },
  spacedDescription: {
    what: 'a description inflating to 500 MiB of spaces',
    ends: 'data screen',
    message: /more than \d+ bytes/,
    build: (fixture) => paddedWithSpaces(fixture, 500 * MEBIBYTE),
  },
  longestString: {
    what: 'a description of 2^29 - 8 bytes, past the longest string V8 makes',
    ends: 'data screen',
    message: /more than \d+ bytes/,
    build: (fixture) => paddedWithSpaces(fixture, 2 ** 29 - 8),
  },
  smallObjects: {
    what: 'a description of 40 million small objects',
    ends: 'data screen',
    message: /more than \d+ bytes/,
    build: (fixture) => withRepeatedItems(fixture, (copy, mark) => (copy.objects = [mark]), '{}', 40e6),
  },
  twoMillionChildren: {
    what: 'a root of 2 million children',
    ends: 'data screen',
    message: /more than \d+ objects and lists/,
    build: (fixture) => withRepeatedItems(fixture, (copy, mark) => copy.root.children.push(mark), '{"f":1}', 2e6),
  },
  nodesPastCap: {
    what: 'a root of MAX_NODES children',
    ends: 'data screen',
    message: /more than \d+ nodes/,
    build: (fixture) => withRepeatedItems(fixture, (copy, mark) => copy.root.children.push(mark), NODE, MAX_NODES),
  },
  hugeFloatTexture: {
    what: 'a float RGBA texture of 16,384 a side',
    ends: 'data screen',
    message: /more than \d+ texel bytes/,
    // Float RGBA: 16 bytes a texel.
    build: (fixture) => withTexture(fixture, false, { w: 16384, h: 16384, f: GL.RGBA, t: GL.FLOAT }, 16384 * 16384 * 16),
  },
  hugeCubeFaces: {
    what: 'a cube map of six 256 MiB faces',
    ends: 'data screen',
    message: /more than \d+ texel bytes/,
    // Float RGB travels as RGBE: 4 bytes a texel.
    build: (fixture) => withTexture(fixture, true, { w: 8192, h: 8192, f: GL.RGB, t: GL.FLOAT }, 8192 * 8192 * 4),
  },
  deepVersion: {
    what: `a version nested ${DEEP_LEVELS} deep`,
    ends: 'version screen',
    build: (fixture) => withDescription(fixture, (copy) => (copy.version = DEEP_MARK)),
  },
  deepBlockOffset: {
    what: `a shader block offset nested ${DEEP_LEVELS} deep`,
    ends: 'data screen',
    message: /block offset \(a list/,
    build: (fixture) => withDescription(fixture, (copy) => (copy.shaders[0] = DEEP_MARK)),
  },
  deepRootId: {
    what: `a root id nested ${DEEP_LEVELS} deep`,
    ends: 'data screen',
    message: /"rId" is not a key/,
    build: (fixture) => withDescription(fixture, (copy) => (copy.rId = DEEP_MARK)),
  },
  deepPictureRange: {
    what: `a picture range nested ${DEEP_LEVELS} deep`,
    ends: 'data screen',
    message: /picture range \(a list/,
    build: (fixture) => withDescription(fixture, (copy) => {
      copy.textures.find((texture) => texture.idata).idata = DEEP_MARK;
    }),
  },
  deepTrackType: {
    what: `an animation track type nested ${DEEP_LEVELS} deep`,
    ends: 'data screen',
    message: /track's type \(a list/,
    build: (fixture) => withDescription(fixture, (copy) => {
      geometryNode(copy.root).anims = { 0: [{ type: DEEP_MARK, timeSamples: [0], values: [0, 0, 0] }] };
    }),
  },
  mergedDeepSlot: {
    what: `a merged file whose texture slot key is nested ${DEEP_LEVELS} deep`,
    ends: 'data screen',
    merge: true,
    message: /"dcT" is not a key/,
    build: (fixture) => withDescription(fixture, (copy) => {
      Object.values(copy.materialsDict)[0].layers[0].dcT = DEEP_MARK;
    }),
  },
  mergedTexels: {
    what: 'a merged texture that fills the texel budget alone, beside the scene\'s own',
    ends: 'data screen',
    merge: true,
    message: /more than \d+ texel bytes/,
    build: (fixture) => {
      const side = Math.sqrt(TEXEL_BUDGET / 4);
      const texture = { id: 'big', w: side, h: side, f: GL.RGBA, t: GL.BYTE, data: fixture.data.length };
      const data = Buffer.concat([fixture.data, makeBlock(deflateZeros(TEXEL_BUDGET))]);
      return mergedOnly({ ...fixture, data }, { textures: [texture] });
    },
  },
  mergedNodes: {
    what: 'a merged tree of MAX_NODES nodes, beside the scene\'s own',
    ends: 'data screen',
    merge: true,
    message: /more than \d+ nodes/,
    build: ({ description, data }) => {
      const root = { id: 'merged', f: 1, children: [] };
      const merged = { description: { version: description.version, rId: 'merged', root }, data };
      return withRepeatedItems(merged, (copy, mark) => copy.root.children.push(mark), NODE, MAX_NODES - 1);
    },
  },
};
