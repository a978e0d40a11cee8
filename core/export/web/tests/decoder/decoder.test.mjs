// Reads every web export fixture back from the data format alone and compares it with the source arrays the
// fixture program wrote beside it. Node 20, its own zlib and fs only: nothing of the exporter is reused, so a
// fault shared by the writer and a reader ported from it cannot hide.
//
// Layout read here: a packed file is N1, N2 (little-endian u32), N1 bytes of zlib-compressed JSON, then the data
// part of N2 bytes: data blocks (LE u32 length L + an L-byte zlib stream) followed by encoded picture files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import util from 'node:util';
import zlib from 'node:zlib';

const nodeMajor = Number(process.versions.node.split('.')[0]);
const fixtures = process.env.MIVO_WEB_FIXTURES;

const GL_LUMINANCE = 0x1909, GL_RGB = 0x1907, GL_RGBA = 0x1908;
const GL_UNSIGNED_BYTE = 0x1401, GL_UNSIGNED_SHORT = 0x1403, GL_FLOAT = 0x1406;
const CHANNELS = { [GL_LUMINANCE]: 1, [GL_RGB]: 3, [GL_RGBA]: 4 };
const BYTES_PER_CHANNEL = { [GL_UNSIGNED_BYTE]: 1, [GL_UNSIGNED_SHORT]: 2, [GL_FLOAT]: 4 };
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const JPEG_SIGNATURE = Buffer.from([0xff, 0xd8, 0xff]);
const ANGLE_STEP = (2 * Math.PI) / 65536;
const DOME_POSITIONS = 258, DOME_INDICES = 1536;

// No white space outside the strings.
function isCompact(json) {
  let inString = false;
  for (let at = 0; at < json.length; ++at) {
    const character = json[at];
    if (inString && character === '\\') ++at;
    else if (character === '"') inString = !inString;
    else if (!inString && ' \t\r\n'.includes(character)) return false;
  }
  return true;
}

// The packed data: its description and data part, with a reader of the blocks it addresses.
export function unpack(bytes) {
  assert.ok(bytes.length >= 8, `packed data of ${bytes.length} bytes has no header`);
  const n1 = bytes.readUInt32LE(0);
  const n2 = bytes.readUInt32LE(4);
  assert.equal(bytes.length, 8 + n1 + n2, 'file size is 8 + N1 + N2');
  const json = zlib.inflateSync(bytes.subarray(8, 8 + n1)).toString('utf8');
  const document = JSON.parse(json);
  assert.ok(isCompact(json), 'the description is compact JSON');
  assert.equal(document.version, '3.0.0');
  assert.equal(typeof document.rId, 'string');
  assert.equal(document.rId, document.root.id, '"rId" is the root\'s "id"');
  const data = bytes.subarray(8 + n1);
  // The geometry data is a run of blocks without gaps; the picture files follow it back to back.
  const files = (document.textures ?? []).filter((texture) => texture.idata).map((texture) => texture.idata);
  files.sort((a, b) => a[0] - b[0]);
  const geometrySize = files.length ? files[0][0] : data.length;
  let next = geometrySize;
  for (const [offset, length] of files) {
    assert.equal(offset, next, 'picture files follow one another from the end of the blocks');
    next += length;
  }
  assert.equal(next, data.length, 'the picture files end the data part');
  const blocks = new Map();
  for (let offset = 0; offset < geometrySize; ) {
    assert.ok(offset + 4 <= geometrySize, `a block header at ${offset}`);
    const length = data.readUInt32LE(offset);
    assert.ok(offset + 4 + length <= geometrySize, `the block at ${offset} of ${length} bytes passes the blocks`);
    blocks.set(offset, data.subarray(offset + 4, offset + 4 + length));
    offset += 4 + length;
  }
  const block = (offset) => {
    assert.ok(blocks.has(offset), `a block starts at ${offset}`);
    return zlib.inflateSync(blocks.get(offset));
  };
  return { document, data, block, geometrySize };
}

// The source's float arrays: Base64 of little-endian 32-bit patterns, as bytes and as values.
function sourceBytes(base64) {
  return Buffer.from(base64, 'base64');
}
function sourceFloats(base64) {
  const bytes = sourceBytes(base64);
  return Array.from({ length: bytes.length / 4 }, (_, index) => bytes.readFloatLE(index * 4));
}

// The source chunk with its float arrays decoded.
function readChunk(chunk) {
  return {
    ...chunk,
    positionBytes: sourceBytes(chunk.positions),
    normalBytes: sourceBytes(chunk.normals),
    normals: sourceFloats(chunk.normals),
    uvBytes: chunk.uvSets.map(sourceBytes),
    uvSets: chunk.uvSets.map(sourceFloats),
    weightBytes: sourceBytes(chunk.weights),
    bindMatrix: sourceFloats(chunk.bindMatrix),
  };
}

function circularDistance(a, b) {
  const d = Math.abs(a - b) % (2 * Math.PI);
  return Math.min(d, 2 * Math.PI - d);
}

function checkVertices(unpacked, part, chunk, where) {
  const count = chunk.positionBytes.length / 12;
  const positions = unpacked.block(part.vertices);
  assert.ok(chunk.positionBytes.equals(positions), `${where}: positions bit-exact`);
  const normals = unpacked.block(part.normals);
  assert.equal(normals.length, count * 4, `${where}: two 16-bit angles a normal`);
  for (let vertex = 0; vertex < count; ++vertex) {
    const [x, y, z] = chunk.normals.slice(vertex * 3, vertex * 3 + 3);
    const finite = [x, y, z].every(Number.isFinite);
    const theta = finite ? Math.atan2(y, x) : 0;
    const phi = finite ? Math.atan2(z, Math.hypot(x, y)) : 0;
    const decodedTheta = (normals.readUInt16LE(vertex * 4) * Math.PI) / 32768;
    const decodedPhi = (normals.readUInt16LE(vertex * 4 + 2) * Math.PI) / 32768;
    assert.ok(circularDistance(theta, decodedTheta) <= ANGLE_STEP + 1e-6, `${where}: vertex ${vertex} θ`);
    assert.ok(circularDistance(phi, decodedPhi) <= ANGLE_STEP + 1e-6, `${where}: vertex ${vertex} φ`);
  }
}

function checkUvSet(unpacked, value, coordinates, coordinateBytes, where) {
  assert.ok(Number.isInteger(value) && value !== 0, `${where}: an offset, never 0`);
  const count = coordinates.length / 2;
  const payload = unpacked.block(Math.abs(value));
  const floats = new Float32Array(coordinates);
  let min = [Infinity, Infinity], max = [-Infinity, -Infinity];
  for (let index = 0; index < count; ++index) {
    for (const axis of [0, 1]) {
      min[axis] = Math.min(min[axis], floats[index * 2 + axis]);
      max[axis] = Math.max(max[axis], floats[index * 2 + axis]);
    }
  }
  const finite = [...min, ...max].every(Number.isFinite);
  const quantisable = finite && count > 8 && max[0] - min[0] < 16 && max[1] - min[1] < 16;
  assert.equal(value < 0, quantisable, `${where}: quantised exactly when over 8 coordinates span under 16`);
  if (value > 0) {
    assert.ok(coordinateBytes.equals(payload), `${where}: float coordinates exact`);
    return;
  }
  assert.equal(payload.length, 16 + count * 4, `${where}: header and two 16-bit values a coordinate`);
  const header = [0, 1, 2, 3].map((index) => payload.readFloatLE(index * 4));
  assert.deepEqual(header, [min[0], min[1], max[0], max[1]], `${where}: exact bounds in the header`);
  for (let index = 0; index < count; ++index) {
    for (const axis of [0, 1]) {
      const extent = max[axis] - min[axis];
      const decoded = min[axis] + (payload.readUInt16LE(16 + index * 4 + axis * 2) * extent) / 65535;
      const tolerance = extent / 65535 + 1e-6 * Math.max(1, Math.abs(max[axis]), Math.abs(min[axis]));
      assert.ok(Math.abs(decoded - floats[index * 2 + axis]) <= tolerance, `${where}: coordinate ${index}`);
    }
  }
}

function checkSkin(unpacked, part, chunk, where) {
  const skinned = chunk.joints.length > 0 && chunk.skeleton !== undefined;
  const fitsBytes = chunk.joints.every((joint) => joint >= 0 && joint <= 255);
  if (!skinned || !fitsBytes) {
    for (const key of ['skelId', 'gbt', 'jointIndices', 'jointWeights'])
      assert.equal(part[key], undefined, `${where}: no "${key}" without a skin that fits bytes`);
    return;
  }
  assert.equal(part.skelId, chunk.skeleton, `${where}: "skelId" names the skeleton`);
  assert.ok(sameFloats(part.gbt ?? [], chunk.bindMatrix), `${where}: "gbt"`);
  assert.ok(Buffer.from(chunk.joints).equals(unpacked.block(part.jointIndices)), `${where}: joint bytes exact`);
  assert.ok(chunk.weightBytes.equals(unpacked.block(part.jointWeights)), `${where}: weights exact`);
}

function checkPart(unpacked, part, chunk, where) {
  checkVertices(unpacked, part, chunk, where);
  for (let set = 0; set < 4; ++set) {
    const key = `tc${set}`;
    const coordinates = chunk.uvSets[set];
    // Set 3 carries the lightmap only when the export asked for it: absent is always right for it.
    if (set < 3 || part[key] !== undefined) {
      assert.equal(part[key] !== undefined, coordinates.length > 0, `${where}: "${key}" exactly for a set`);
      if (coordinates.length > 0)
        checkUvSet(unpacked, part[key], coordinates, chunk.uvBytes[set], `${where} ${key}`);
    }
  }
  checkSkin(unpacked, part, chunk, where);
  const indices = unpacked.block(part.indices);
  assert.equal(indices.length, chunk.indices.length * 2, `${where}: 16-bit indices`);
  chunk.indices.forEach((index, at) => assert.equal(indices.readUInt16LE(at * 2), index, `${where}: index ${at}`));
}

// Equal arrays of a mesh's chunks are written once: the same source bytes always name the same block.
function checkShared(shared, part, chunk, where) {
  const runs = [
    ['vertices', Buffer.concat([chunk.positionBytes, chunk.normalBytes]), `${part.vertices},${part.normals}`],
    ['indices', Buffer.from(new Uint32Array(chunk.indices).buffer), `${part.indices}`],
    ...[0, 1, 2].filter((set) => chunk.uvBytes[set].length).map((set) => ['uv', chunk.uvBytes[set], `${part[`tc${set}`]}`]),
  ];
  for (const [kind, bytes, offsets] of runs) {
    const key = `${kind}:${bytes.toString('base64')}`;
    if (!shared.has(key)) shared.set(key, offsets);
    assert.equal(offsets, shared.get(key), `${where}: equal ${kind} share their blocks`);
  }
}

// RGBE: each channel byte × 2^(e − 136), within 1/128 of the pixel's largest channel.
function checkRgbe(pixels, floats, where) {
  assert.equal(pixels.length / 4, floats.length / 3, `${where}: a pixel per source pixel`);
  for (let pixel = 0; pixel < floats.length / 3; ++pixel) {
    const colour = floats.slice(pixel * 3, pixel * 3 + 3);
    const largest = Math.max(...colour);
    const scale = pixels[pixel * 4 + 3] ? 2 ** (pixels[pixel * 4 + 3] - 136) : 0;
    colour.forEach((value, channel) =>
      assert.ok(Math.abs(pixels[pixel * 4 + channel] * scale - value) <= largest / 128 + 1e-30, `${where}: ${pixel}`));
  }
}

// JSON numbers keep every float's value but not the sign of a zero: compared as values.
function sameFloats(numbers, floats) {
  const values = new Float32Array(numbers);
  return values.length === floats.length && floats.every((value, index) => value === values[index]);
}

function checkSkeleton(skeleton, source, where) {
  assert.ok(source, `${where}: a skeleton of the source`);
  assert.deepEqual(skeleton.joints, source.joints, `${where}: joint names`);
  assert.deepEqual(skeleton.pi, source.parents, `${where}: parents`);
  for (const [key, matrices] of [['rt', sourceFloats(source.rest)], ['bt', sourceFloats(source.bind)]]) {
    assert.equal(skeleton[key].length, source.joints.length, `${where}: "${key}" a matrix per joint`);
    skeleton[key].forEach((matrix, joint) =>
      assert.ok(sameFloats(matrix, matrices.slice(joint * 16, joint * 16 + 16)), `${where}: "${key}" ${joint}`));
  }
  assert.ok(Array.isArray(skeleton.anims), `${where}: "anims"`);
}

function* walk(node) {
  yield node;
  for (const child of node.children ?? []) yield* walk(child);
}

// The description's geometry against the source, every block it names, the shaders and the textures.
export function checkPacked(bytes, source, label) {
  const unpacked = unpack(bytes);
  const { document, data } = unpacked;
  assert.equal(document.shaders.length, 6, 'six shader blocks');
  for (const offset of document.shaders) assert.ok(unpacked.block(offset).length > 0, 'a shader source');

  const seen = new Set();
  const shared = new Map();
  for (const node of walk(document.root)) {
    for (const geometry of node.geometries ?? []) {
      const parts = Array.isArray(geometry.data) ? geometry.data : [geometry.data];
      const chunks = source.geometries[geometry.id];
      if (chunks === undefined) continue; // a quad or a callout part: no source arrays
      seen.add(geometry.id);
      assert.equal(Array.isArray(geometry.data), chunks.length !== 1, `${label} ${geometry.id}: one part an object`);
      assert.equal(parts.length, chunks.length, `${label} ${geometry.id}: a part per draw chunk`);
      parts.forEach((part, index) => {
        const chunk = readChunk(chunks[index]);
        const where = `${label} ${geometry.id}/${index}`;
        checkPart(unpacked, part, chunk, where);
        checkShared(shared, part, chunk, where);
      });
    }
  }
  assert.deepEqual([...seen].sort(), Object.keys(source.geometries).sort(), `${label}: every source geometry`);
  const skeletons = [...walk(document.root)].filter((node) => node.skeleton).map((node) => node.skeleton);
  for (const skeleton of skeletons) checkSkeleton(skeleton, source.skeletons[skeleton.id], `${label} ${skeleton.id}`);
  assert.deepEqual(skeletons.map((skeleton) => skeleton.id).sort(), Object.keys(source.skeletons).sort(),
    `${label}: every skeleton`);

  const pictures = [];
  for (const texture of document.textures ?? []) {
    const where = `${label} texture ${texture.id}`;
    const rgbe = texture.t === GL_FLOAT && texture.f === GL_RGB;
    const pixelBytes = rgbe ? 4 : CHANNELS[texture.f] * BYTES_PER_CHANNEL[texture.t];
    assert.ok(pixelBytes > 0, `${where}: known format and type`);
    [texture.data].flat().forEach((offset, face) => {
      const pixels = unpacked.block(offset);
      assert.equal(pixels.length, texture.w * texture.h * pixelBytes, `${where}: raw block size`);
      const faces = source.cubes?.[texture.id];
      if (rgbe && faces) checkRgbe(pixels, sourceFloats(faces[face]), `${where} face ${face}`);
    });
    if (texture.idata) pictures.push({ id: texture.id, idata: texture.idata });
  }
  for (const { id, idata } of pictures) {
    const [offset, length] = idata;
    const file = data.subarray(offset, offset + length);
    assert.ok(file.subarray(0, 8).equals(PNG_SIGNATURE) || file.subarray(0, 3).equals(JPEG_SIGNATURE),
      `${label} ${id}: a PNG or JPEG file`);
  }
  return unpacked;
}

function isVector(value, length) {
  return Array.isArray(value) && value.length === length && value.every(Number.isFinite);
}

// The floor dome's blocks: positions as 3 floats each, 16-bit indices within them.
function checkDome(unpacked, background, label) {
  const dome = (background.defs & 32) !== 0;
  assert.equal(background.data !== undefined, dome, `${label}: dome "data" exactly with "defs" bit 32`);
  if (!dome) return;
  assert.equal(typeof background.scale, 'number', `${label}: dome "scale"`);
  const positions = unpacked.block(background.data.vertices);
  assert.equal(positions.length, DOME_POSITIONS * 12, `${label}: dome positions`);
  for (let at = 0; at < positions.length; at += 4)
    assert.ok(Number.isFinite(positions.readFloatLE(at)), `${label}: dome position float ${at / 4}`);
  const indices = unpacked.block(background.data.indices);
  assert.equal(indices.length, DOME_INDICES * 2, `${label}: dome indices`);
  for (let at = 0; at < indices.length; at += 2)
    assert.ok(indices.readUInt16LE(at) < DOME_POSITIONS, `${label}: dome index ${at / 2}`);
}

// Node states: "f" (1 visible, 2 mirrored) and the three vectors; equal node states share their shadow, and a
// node written hidden is one that some snapshot shows.
function checkSnapshots(document, label) {
  const snapshots = document.snapshots ?? [];
  for (const [index, snapshot] of snapshots.entries()) {
    assert.equal(typeof snapshot.nodes, 'object', `${label} snapshot ${index}: "nodes"`);
    for (const [id, state] of Object.entries(snapshot.nodes)) {
      assert.ok(Number.isInteger(state.f), `${label} snapshot ${index} node ${id}: "f"`);
      for (const key of ['p', 'r', 's'])
        assert.ok(isVector(state[key], 3), `${label} snapshot ${index} node ${id}: "${key}"`);
    }
    for (const other of snapshots.slice(0, index)) {
      if (snapshot.shadow && other.shadow && util.isDeepStrictEqual(snapshot.nodes, other.nodes))
        assert.deepEqual(snapshot.shadow, other.shadow, `${label} snapshot ${index}: equal node states, one shadow`);
    }
  }
  const shownBySnapshot = (id) => snapshots.some((snapshot) => (snapshot.nodes[id]?.f ?? 0) & 1);
  for (const node of walk(document.root)) {
    if (node === document.root || (node.f & 1) !== 0) continue;
    assert.ok(shownBySnapshot(node.id), `${label} node ${node.id}: written hidden only when a snapshot shows it`);
  }
  return shownBySnapshot;
}

// The scene's nodes that go out: those under exported parents that are visible or that some snapshot shows; a
// hidden node no snapshot shows is left out with all of its children.
function checkNodeSet(document, sourceNodes, shownBySnapshot, label) {
  const exported = new Set();
  for (const node of sourceNodes) {
    if ((node.parent === '' || exported.has(node.parent)) && (node.visible || shownBySnapshot(node.id)))
      exported.add(node.id);
  }
  const written = [...walk(document.root)].filter((node) => node !== document.root).map((node) => node.id);
  assert.deepEqual(written.sort(), [...exported].sort(), `${label}: the exported nodes`);
}

// Track maps keyed by animation index: the camera's only for animations that drive it; each track holds its type's
// number of values a key time.
function checkTracks(anims, animations, cameraOnly, where) {
  const components = (type) => ({ rotateX: 1, rotateY: 1, rotateZ: 1, orient: 4, transform: 16 })[type] ?? 3;
  for (const [index, tracks] of Object.entries(anims ?? {})) {
    const animation = animations[Number(index)];
    assert.ok(animation, `${where}: "anims" key ${index} names an animation`);
    if (cameraOnly) assert.equal(animation.controlsCamera, true, `${where}: animation ${index} drives the camera`);
    for (const track of tracks)
      assert.equal(track.values.length, track.timeSamples.length * components(track.type), `${where}: ${track.type}`);
  }
}

// The driver's description beyond geometry: materials named by key, snapshots, background, start-up list.
function checkDescription(unpacked, source, label) {
  const { document } = unpacked;
  const dictionary = document.materialsDict ?? {};
  const named = (key, where) => assert.ok(Object.hasOwn(dictionary, key), `${label} ${where}: "${key}" in "materialsDict"`);
  for (const key of document.materials ?? []) named(key, '"materials"');
  for (const node of walk(document.root))
    for (const geometry of node.geometries ?? []) named(geometry.material, `geometry ${geometry.id}`);
  for (const [index, snapshot] of (document.snapshots ?? []).entries()) {
    assert.equal(typeof snapshot.geometries, 'object', `${label} snapshot ${index}: "geometries"`);
    for (const [id, state] of Object.entries(snapshot.geometries)) named(state.m, `snapshot ${index} geometry ${id}`);
  }
  checkNodeSet(document, source.nodes, checkSnapshots(document, label), label);
  const textures = new Set((document.textures ?? []).map((texture) => texture.id));
  if (document.background.texture !== undefined)
    assert.ok(textures.has(document.background.texture), `${label}: the background's texture is written`);
  checkDome(unpacked, document.background, label);
  const animations = document.animations ?? [];
  for (const node of walk(document.root)) checkTracks(node.anims, animations, false, `${label} node ${node.id}`);
  checkTracks(document.camera?.anims, animations, true, `${label} camera`);
  for (const entry of document.startAnimations ?? [])
    assert.ok(entry.index >= 0 && entry.index < animations.length, `${label}: start-up index`);
}

// The members of a zip archive (stored or deflated), in archive order, read from its central directory.
export function readZip(bytes) {
  let end = bytes.length - 22;
  while (end >= 0 && bytes.readUInt32LE(end) !== 0x06054b50) --end;
  assert.ok(end >= 0, 'zip end record');
  const count = bytes.readUInt16LE(end + 10);
  let entry = bytes.readUInt32LE(end + 16);
  const members = [];
  for (let index = 0; index < count; ++index) {
    assert.equal(bytes.readUInt32LE(entry), 0x02014b50, 'zip central directory entry');
    const method = bytes.readUInt16LE(entry + 10);
    const compressedSize = bytes.readUInt32LE(entry + 20);
    const nameLength = bytes.readUInt16LE(entry + 28);
    const extraLength = bytes.readUInt16LE(entry + 30);
    const commentLength = bytes.readUInt16LE(entry + 32);
    const local = bytes.readUInt32LE(entry + 42);
    const name = bytes.subarray(entry + 46, entry + 46 + nameLength).toString('utf8');
    assert.equal(bytes.readUInt32LE(local), 0x04034b50, `zip local header of ${name}`);
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const stored = bytes.subarray(start, start + compressedSize);
    assert.ok(method === 0 || method === 8, `${name}: stored or deflated`);
    members.push({ name, bytes: method === 0 ? Buffer.from(stored) : zlib.inflateRawSync(stored) });
    entry += 46 + nameLength + extraLength + commentLength;
  }
  return members;
}

// The fixture program's template is PAGE_START + "{{MIVO_DATA_SCENE_ATTRIBUTE}}" + PAGE_VIEWPORT_END +
// "{{MIVO_SCRIPT}}</body></html>"; the inline form fills it with the script element of ten lines, tab-indented,
// the player script last.
const PAGE_START = '<html><body style="margin:0"><div class="mivo-viewport" style="width:800px;height:600px"';
const PAGE_VIEWPORT_END = '></div>';
const INLINE_PAGE = new RegExp(
  '^' +
    (PAGE_START + PAGE_VIEWPORT_END).replace(/[.*+?^${}()|[\]\\]/g, '\\$&') +
    '<script type="text/javascript">\\n' +
    'function mivoCreate\\(viewport\\) \\{\\n' +
    "\\tvar sceneInfo=atob\\('([A-Za-z0-9+/=]*)'\\);\\n" +
    "\\tvar sceneData=atob\\('([A-Za-z0-9+/=]*)'\\);\\n" +
    "\\tvar sceneData2='([A-Za-z0-9+/=]*)';\\n" +
    '\\tvar mivo = new Mivo\\.Viewport\\(\\);\\n' +
    '\\tmivo\\.init\\(viewport, \\[sceneInfo, sceneData, sceneData2\\]\\);\\n' +
    '\\}\\n\\n([\\s\\S]*)</script></body></html>$',
);

function checkInlinePage(page, script, sharedUnpacked, label) {
  const match = INLINE_PAGE.exec(page);
  assert.ok(match, `${label}: the page holds the inline script element`);
  const [, sceneInfo, sceneData, imageText, player] = match;
  assert.equal(player, script, `${label}: the player script closes the element`);
  const info = JSON.parse(zlib.inflateSync(Buffer.from(sceneInfo, 'base64')).toString('utf8'));
  assert.equal(info.rId, sharedUnpacked.document.rId, `${label}: the inline description has the same root`);
  const { data } = sharedUnpacked;
  const geometryData = Buffer.from(sceneData, 'base64');
  assert.ok(data.subarray(0, sharedUnpacked.geometrySize).equals(geometryData), `${label}: sceneData is the blocks`);
  const files = new Map((sharedUnpacked.document.textures ?? []).map((texture) => [texture.id, texture.idata]));
  for (const texture of info.textures ?? []) {
    if (!texture.idata) continue;
    const [offset, length] = texture.idata;
    const [fileOffset, fileLength] = files.get(texture.id);
    const decoded = Buffer.from(imageText.substring(offset, offset + length), 'base64');
    assert.ok(decoded.equals(data.subarray(fileOffset, fileOffset + fileLength)), `${label}: ${texture.id} text`);
  }
}

function read(file) {
  assert.ok(fs.existsSync(file), `${file} exists`);
  return fs.readFileSync(file);
}

// One scene's exports: the packed form made by the geometry packer alone, then the driver's three forms.
async function checkScene(t, folder, name) {
  const source = JSON.parse(fs.readFileSync(path.join(folder, 'source.json'), 'utf8'));
  await t.test('packed by the geometry packer', () =>
    checkPacked(read(path.join(folder, 'packed', `${name}.mivoDat`)), source, `${name} packed`));
  await t.test('file form', () => checkFileForm(folder, name, source));
  await t.test('inline form', () => checkInlineForm(folder, name, source));
  await t.test('zip form', () => checkZipForm(folder, name, source));
}

function checkFileForm(folder, name, source) {
  const fileForm = path.join(folder, 'file');
  const dataFile = read(path.join(fileForm, `${name}.mivoDat`));
  assert.ok(dataFile.equals(read(path.join(fileForm, 'share.mivoDat'))), `${name}: ":share-with-us" is the data`);
  checkDescription(checkPacked(dataFile, source, `${name} file`), source, `${name} file`);
  assert.equal(
    read(path.join(fileForm, `${name}.html`)).toString('utf8'),
    `${PAGE_START} data-scene="${encodeURIComponent(name)}.mivoDat"${PAGE_VIEWPORT_END}` +
      '<script type="text/javascript" src="mivo-3.0.0.js"></script></body></html>',
    `${name}: the file form's page`,
  );
  assert.ok(!read(path.join(fileForm, 'mivo-3.0.0.js')).includes('$SUPPORT_HI_DPI'), `${name}: the script is filled`);
}

function checkInlineForm(folder, name, source) {
  const inlineForm = path.join(folder, 'inline');
  const shared = read(path.join(inlineForm, 'share.mivoDat'));
  const sharedUnpacked = checkPacked(shared, source, `${name} inline`);
  checkDescription(sharedUnpacked, source, `${name} inline`);
  const script = read(path.join(folder, 'file', 'mivo-3.0.0.js')).toString('utf8');
  checkInlinePage(read(path.join(inlineForm, `${name}.html`)).toString('utf8'), script, sharedUnpacked,
    `${name} inline`);
}

function checkZipForm(folder, name, source) {
  const zipForm = path.join(folder, 'zip');
  assert.deepEqual(fs.readdirSync(zipForm).sort(), [`${name}.zip`, 'share.mivoDat'].sort(), `${name}: zip entries`);
  const members = readZip(read(path.join(zipForm, `${name}.zip`)));
  const names = members.map((member) => member.name);
  assert.deepEqual(names, [...names].sort(), `${name}: members in ascending order`);
  assert.deepEqual(names, [`${name}.html`, `${name}.mivoDat`, 'mivo-3.0.0.js'].sort(), `${name}: zip members`);
  // The data file is the zip export's own packed data; quads and leader lines draw new ids in every export, so
  // only the page and the script are compared with the file form.
  for (const member of members) {
    const expected = member.name.endsWith('.mivoDat') ? read(path.join(zipForm, 'share.mivoDat'))
      : read(path.join(folder, 'file', member.name));
    assert.ok(member.bytes.equals(expected), `${name}: ${member.name} as the export without the archive has it`);
  }
  const zipped = members.find((member) => member.name === `${name}.mivoDat`).bytes;
  checkDescription(checkPacked(zipped, source, `${name} zip`), source, `${name} zip`);
}

if (nodeMajor < 20) {
  test('web export decoder', (t) => t.skip(`Skipped: node ${process.versions.node} is older than 20`));
} else if (!fixtures) {
  test('web export decoder', (t) => t.skip('Skipped: MIVO_WEB_FIXTURES names no fixture folder'));
} else {
  const scenes = fs.readdirSync(fixtures).filter((entry) => fs.existsSync(path.join(fixtures, entry, 'source.json')));
  test('the fixtures hold scenes', () => assert.ok(scenes.length > 0, `no scene under ${fixtures}`));
  for (const scene of scenes) test(scene, (t) => checkScene(t, path.join(fixtures, scene), scene));
}
