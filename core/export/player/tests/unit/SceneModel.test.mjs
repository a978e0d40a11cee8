import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DataError } from '../../src/load/DataError.mjs';
import { MAX_NODES, MAX_TREE_DEPTH, localMatrix, readNodeTree } from '../../src/scene/Nodes.mjs';
import { Filter, readLayer, readMaterial } from '../../src/scene/Materials.mjs';
import { LoadBudget } from '../../src/load/LoadBudget.mjs';
import { TEXEL_BUDGET, readTextures, readTexture } from '../../src/scene/Textures.mjs';

function nested(depth) {
  const root = { id: 'root', f: 1 };
  let node = root;
  for (let level = 0; level < depth; ++level) {
    node.children = [{ id: `n${level}`, f: 1 }];
    node = node.children[0];
  }
  return root;
}

function near(actual, expected, where) {
  expected.forEach((value, index) => assert.ok(Math.abs(actual[index] - value) < 1e-6, `${where}: ${Array.from(actual)}`));
}

test('the node tree nests 256 levels below its root and no deeper', async () => {
  assert.equal((await readNodeTree(nested(MAX_TREE_DEPTH))).children.length, 1);
  await assert.rejects(readNodeTree(nested(MAX_TREE_DEPTH + 1)), DataError);
  // Far deeper than the call stack allows, still a data error.
  await assert.rejects(readNodeTree(nested(10000)), DataError);
});

const withChildren = (count) => ({ id: 'root', f: 1, children: Array.from({ length: count }, () => ({ f: 1 })) });

test('a scene holds MAX_NODES nodes, its merged files\' included, and a tree past them makes no node', async () => {
  assert.equal(MAX_NODES, 441505);
  // A scene that holds all but four already.
  const nearlyFull = () => {
    const budget = new LoadBudget();
    budget.spend('nodes', MAX_NODES - 4, MAX_NODES);
    return budget;
  };
  assert.equal((await readNodeTree(withChildren(3), { budget: nearlyFull() })).children.length, 3);
  await assert.rejects(readNodeTree(withChildren(4), { budget: nearlyFull() }), /more than 441505 nodes/);
  const made = [];
  const full = readNodeTree(withChildren(MAX_NODES), { onSkeleton: () => {}, nextTurn: async () => made.push('turn') });
  await assert.rejects(full, /more than 441505 nodes/);
  assert.deepEqual(made, [], 'refused before a single turn of making nodes');
});

test('a large tree is made a few thousand nodes a turn, and waits for each turn of the page', async () => {
  const turns = [];
  const reading = readNodeTree(withChildren(10000), { nextTurn: () => new Promise((resolve) => turns.push(resolve)) });
  for (let turn = 0; turn < 2; ++turn) {
    while (turns.length === turn) await new Promise((resolve) => setImmediate(resolve));
    turns[turn]();
  }
  const root = await reading;
  assert.equal(root.children.length, 10000);
  assert.equal(turns.length, 2);
});

test('local matrices compose translation, rotation about x, y, z in degrees, and scale', () => {
  const cases = [
    { p: [1, 2, 3], r: [0, 0, 0], s: [1, 1, 1], point: [0, 0, 0], expected: [1, 2, 3] },
    { p: [0, 0, 0], r: [0, 0, 90], s: [1, 1, 1], point: [1, 0, 0], expected: [0, 1, 0] },
    { p: [0, 0, 0], r: [90, 0, 0], s: [1, 1, 1], point: [0, 1, 0], expected: [0, 0, -1] },
    { p: [0, 0, 0], r: [0, 90, 0], s: [1, 1, 1], point: [1, 0, 0], expected: [0, 0, 1] },
    { p: [0, 0, 5], r: [0, 0, 90], s: [2, 1, 1], point: [1, 0, 0], expected: [0, 2, 5] },
  ];
  for (const { p, r, s, point, expected } of cases) {
    const e = localMatrix(p, r, s).elements;
    const moved = [0, 1, 2].map((row) => e[row] * point[0] + e[4 + row] * point[1] + e[8 + row] * point[2] + e[12 + row]);
    near(moved, expected, `p ${p} r ${r} s ${s}`);
  }
});

test('world matrices and visibility follow the parents', async () => {
  const root = await readNodeTree({
    id: 'root', f: 1, p: [1, 0, 0],
    children: [{ id: 'hidden', f: 0, p: [0, 1, 0], children: [{ id: 'leaf', f: 1, p: [0, 0, 1] }] }],
  });
  const hidden = root.children[0];
  const leaf = hidden.children[0];
  near(leaf.world.elements.slice(12, 15), [1, 1, 1], 'leaf position');
  assert.deepEqual([root.shown, hidden.shown, leaf.shown], [true, false, false]);
  assert.deepEqual([root.drawnOpacity, hidden.drawnOpacity, leaf.drawnOpacity], [1, 0, 0]);
});

test('metadata keys are plain keys, "__proto__" among them', async () => {
  const root = await readNodeTree(JSON.parse('{"id":"root","f":1,"metadata":{"__proto__":{"polluted":"yes"},"size":"L"}}'));
  assert.deepEqual(Object.keys(root.metadata), ['__proto__', 'size']);
  assert.deepEqual(root.metadata['__proto__'], { polluted: 'yes' });
  assert.equal(root.metadata.polluted, undefined);
  assert.equal(root.metadata.toString, undefined);
});

test('layers take their defaults for missing keys', () => {
  const layer = readLayer({ defs: 2 });
  assert.equal(layer.opacity, 1);
  assert.deepEqual(layer.diffuse, [1, 1, 1, 1]);
  assert.deepEqual(layer.reflection, [1, 1, 1, 1]);
  assert.equal(layer.emissive, null);
  assert.deepEqual(layer.slots, {});
});

test('texture slots read their key, transform, wraps and filter', () => {
  const layer = readLayer({ defs: 65, dcT: '5', dcTM: [1, 2, 3, 4, 5, 6], dcWM: [0x8370, 0x812f], dcF: 0, mT: 7 });
  assert.deepEqual(layer.slots.dc, { texture: '5', matrix: [1, 2, 3, 4, 5, 6], wrap: [0x8370, 0x812f], filter: Filter.NEAREST });
  assert.equal(layer.slots.m.texture, '7');
  assert.equal(layer.slots.m.filter, Filter.MIPMAPS);
  for (const bad of [{ dcT: '5', dcTM: [1, 2] }, { dcT: '5', dcWM: [1, 2] }, { dcT: '5', dcF: 3 }, { defs: -1 }]) {
    assert.throws(() => readLayer(bad), DataError, JSON.stringify(bad));
  }
});

test('material flags give double-sided, see-through and the tangent UV set', () => {
  const cases = [
    [0, { doubleSided: false, transparent: false, tangentUvSet: 0 }],
    [1, { doubleSided: true, transparent: false, tangentUvSet: 0 }],
    [2 + 16, { doubleSided: false, transparent: true, tangentUvSet: 1 }],
  ];
  for (const [flags, expected] of cases) {
    const { doubleSided, transparent, tangentUvSet } = readMaterial({ flags, layers: [] });
    assert.deepEqual({ doubleSided, transparent, tangentUvSet }, expected, `flags ${flags}`);
  }
});

test('textures: six faces make a cube map even when square, and sizes are checked before any block is read', () => {
  const cube = readTexture({ id: 'X1', w: 16, h: 16, f: 6407, t: 5126, data: [1, 2, 3, 4, 5, 6] });
  assert.deepEqual([cube.cube, cube.faces.length, cube.size], [true, 6, 16 * 16 * 4]);
  const flat = readTexture({ id: '3', w: 16, h: 16, f: 6408, t: 5121, data: 9 });
  assert.deepEqual([flat.cube, flat.size], [false, 16 * 16 * 4]);
  const grey = readTexture({ id: '4', w: 8, h: 2, f: 6409, t: 5126, data: 9 });
  assert.equal(grey.size, 8 * 2 * 4);
  const bad = [
    { id: 'a', w: 100000, h: 100000, f: 6408, t: 5121, data: 0 },
    { id: 'b', w: 0, h: 4, f: 6408, t: 5121, data: 0 },
    { id: 'c', w: 4, h: 4, f: 1, t: 5121, data: 0 },
    { id: 'd', w: 4, h: 4, f: 6408, t: 5121, data: [1, 2, 3] },
    { id: 'e', w: 4, h: 4, f: 6408, t: 5121, data: -1 },
  ];
  for (const map of bad) assert.throws(() => readTexture(map), DataError, map.id);
});

const RGBA = 6408;
const LUMINANCE = 6409;
const RGB = 6407;
const BYTE = 5121;
const FLOAT = 5126;

test('the raw texels of all textures and faces have one budget, counted before any block is read', () => {
  const texture = (id, w, f, t, data = 0) => ({ id, w, h: w, f, t, data });
  const cases = [
    ['a listed float picture of 8192 a side fills it', [texture('a', 8192, RGBA, FLOAT)], true],
    ['one byte more does not fit', [texture('a', 8192, RGBA, FLOAT), texture('b', 1, LUMINANCE, BYTE)], false],
    ['a cube map counts its six faces', [texture('X', 8192, RGB, FLOAT, [1, 2, 3, 4, 5, 6])], false],
    ['a float RGBA texture of the largest side', [texture('f', 16384, RGBA, FLOAT)], false],
  ];
  for (const [what, textures, fits] of cases) {
    const read = () => readTextures({ textures }, new LoadBudget());
    if (fits) assert.equal(read().size, textures.length, what);
    else assert.throws(read, /more than \d+ texel bytes/, what);
  }
  assert.equal(TEXEL_BUDGET, 8192 * 8192 * 16);
});

test('a merge counts into the scene\'s budget and gives back what it counted when it fails', () => {
  const scene = new LoadBudget();
  scene.spend('nodes', 60, 100);
  const merge = new LoadBudget(scene);
  merge.spend('nodes', 30, 100);
  assert.throws(() => merge.spend('nodes', 11, 100), DataError);
  assert.deepEqual([scene.total('nodes'), merge.total('nodes')], [90, 90]);
  merge.refund();
  assert.equal(scene.total('nodes'), 60);
  new LoadBudget(scene).spend('nodes', 40, 100);
  assert.equal(scene.total('nodes'), 100);
});
