import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readCameraState } from '../../src/camera/CameraState.mjs';
import { Box3 } from '../../src/math/Box3.mjs';
import { pickNode } from '../../src/render/Picking.mjs';
import { readNodeTree } from '../../src/scene/Nodes.mjs';
import { SnapshotPlayer } from '../../src/snapshots/SnapshotPlayer.mjs';

// A cube of half size 1 about the node's origin: eight corners, twelve triangles.
function cubeShape() {
  const positions = new Float32Array([-1, -1, -1, 1, -1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1, 1]);
  const faces = [[0, 1, 3, 2], [4, 6, 7, 5], [0, 4, 5, 1], [2, 3, 7, 6], [0, 2, 6, 4], [1, 5, 7, 3]];
  const indices = new Uint16Array(faces.flatMap(([a, b, c, d]) => [a, b, c, a, c, d]));
  return { positions, indices, box: Box3.fromArray([-1, -1, -1, 1, 1, 1]) };
}

// The eye at (10, 0, 0) looks down -x, so +y runs to the right: "left" and "right" sit 2 apart either side of
// the centre, "behind" 5 further behind "right", and "group" holds "inner" at the centre's far end.
async function pickingScene() {
  const tree = await readNodeTree({
    id: 'root', f: 1,
    children: [
      { id: 'left', f: 1, p: [0, -2, 0] },
      { id: 'right', f: 1, p: [0, 2, 0] },
      { id: 'behind', f: 1, p: [-5, 2, 0] },
      { id: 'group', f: 1, children: [{ id: 'inner', f: 1, p: [-5, -2, 0] }] },
    ],
  });
  const nodes = new Map();
  tree.traverse((node) => nodes.set(node.id, node));
  const drawables = ['left', 'right', 'behind', 'inner'].map((id) => ({ node: nodes.get(id), shape: cubeShape() }));
  const model = { tree, camera: readCameraState({ target: [0, 0, 0], dist: 10, fov: 42, aspect: 1 }), settings: {} };
  return { model, drawables, nodes };
}

// ndc x of a point 2 to the side at distance 10 under a vertical field of 42° and a square frame.
const SIDE = 2 / (10 * Math.tan((21 * Math.PI) / 180));

test('a pick gives the nearest shown node under the point, or null', async () => {
  const { model, drawables, nodes } = await pickingScene();
  const pick = (x, y) => pickNode(model, drawables, x, y, 1)?.id ?? null;
  const cases = [
    ['left box', -SIDE, 0, () => {}, 'left'],
    ['right box over the one behind', SIDE, 0, () => {}, 'right'],
    ['an empty corner', 0.95, 0.95, () => {}, null],
    ['between the boxes', 0, 0, () => {}, null],
    ['outside the frame', 3, 0, () => {}, null],
    ['no number', Number.NaN, 0, () => {}, null],
    ['the box behind a hidden one', SIDE, 0, () => nodes.get('right').setVisible(false), 'behind'],
    ['a hidden box', SIDE, 0, () => ['right', 'behind'].forEach((id) => nodes.get(id).setVisible(false)), null],
    ['a child behind a hidden box', -SIDE * 0.6, 0, () => nodes.get('left').setVisible(false), 'inner'],
    ['a node under a hidden parent', -SIDE * 0.6, 0, () => {
      nodes.get('left').setVisible(false);
      nodes.get('group').setVisible(false);
    }, null],
    ['a faded node', -SIDE, 0, () => (nodes.get('left').opacity = 0.3), 'left'],
  ];
  for (const [name, x, y, change, expected] of cases) {
    model.tree.traverse((node) => node.setVisible(true));
    change();
    assert.equal(pick(x, y), expected, name);
  }
});

test('a node\'s opacity is clamped and spreads over its subtree; the drawn value follows visibility', async () => {
  const { nodes } = await pickingScene();
  const [group, inner] = [nodes.get('group'), nodes.get('inner')];
  const cases = [
    ['a fraction', 0.3, 0.3, 0.3],
    ['above one', 5, 1, 1],
    ['below zero', -2, 0, 0],
    ['text of a number', '0.5', 0.5, 0.5],
    ['no number', 'abc', 0.5, 0.5],
  ];
  for (const [name, value, own, drawn] of cases) {
    group.opacity = value;
    assert.equal(group.opacity, own, name);
    assert.equal(inner.drawnOpacity, drawn, name);
  }
  inner.opacity = 0.5;
  assert.deepEqual([inner.opacity, inner.drawnOpacity], [0.5, 0.25]);
  group.setVisible(false);
  assert.deepEqual([group.drawnOpacity, inner.drawnOpacity, inner.opacity], [0, 0, 0.5]);
  group.setVisible(true);
  assert.equal(inner.drawnOpacity, 0.25);
});

test('setVisible tells the tree\'s root of a change once, and of no change not at all', async () => {
  const { model, nodes } = await pickingScene();
  const heard = [];
  model.tree.onNodeChange = (node, visibility) => heard.push([node.id, visibility]);
  nodes.get('inner').setVisible(false);
  nodes.get('inner').setVisible(0);
  nodes.get('inner').setVisible('yes');
  nodes.get('group').opacity = 0.5;
  assert.deepEqual(heard, [['inner', true], ['inner', true], ['group', false]]);
  assert.equal(nodes.get('inner').visible, true);
});

test('a visibility crossfade fades the node\'s own opacity and hides it at the end, firing once', async () => {
  const { model, nodes } = await pickingScene();
  const events = [];
  const snapshots = [{ flags: 8, crossfadeDuration: 1, nodes: { group: { f: 0 } } }];
  const player = new SnapshotPlayer({ model, snapshots, emit: (name, payload) => events.push([name, payload.node?.id]) });
  assert.equal(player.apply(1), false);
  assert.deepEqual(events, []);
  assert.equal(player.apply(0), true);
  player.advance(0.5);
  const [group, inner] = [nodes.get('group'), nodes.get('inner')];
  assert.deepEqual([group.visible, group.opacity, inner.drawnOpacity], [true, 0.5, 0.5]);
  player.advance(0.6);
  assert.deepEqual([group.visible, group.opacity, inner.drawnOpacity], [false, 1, 0]);
  assert.deepEqual(events.filter(([name]) => name === 'visibilitychange'), [['visibilitychange', 'group']]);
});
