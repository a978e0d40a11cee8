import { DataError } from '../load/DataError.mjs';
import { DESCRIPTION_CAP } from '../load/Inflate.mjs';
import { LoadBudget } from '../load/LoadBudget.mjs';
import { decodeText } from '../decode/Text.mjs';
import { degToRad } from '../math/MathUtil.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { isObject, keyOf, listOf, numbersOf } from './Values.mjs';

// The scene tree as the description writes it. Depth stops where the editor's tree stops.
export const MAX_TREE_DEPTH = 256;
// The nodes of a scene, merged files' included. The exporter writes every node with its flags, id, metadata, name
// and transform; the shortest, {"f":0,"id":"","metadata":{},"name":"","p":[0,0,0],"r":[0,0,0],"s":[0,0,0]} and
// its comma, takes 76 bytes, so no description within DESCRIPTION_CAP holds more.
export const MAX_NODES = Math.floor(DESCRIPTION_CAP / 76);
// Nodes made between two turns of the page, a few milliseconds' work.
const NODES_PER_TURN = 4096;

export const NodeFlags = Object.freeze({
  VISIBLE: 1, MIRRORED: 2, SCREEN: 4, RESIZES: 8, CALLOUT: 16, FIXED_SIZE: 32, SEND_TO_BACK: 64,
});

// Translation × rotation (roll, pitch, yaw in degrees about x, y, z) × scale, as the editor composes it.
export function localMatrix(p, r, s) {
  const [sx, cx] = [Math.sin(degToRad(r[0])), Math.cos(degToRad(r[0]))];
  const [sy, cy] = [Math.sin(degToRad(r[1])), Math.cos(degToRad(r[1]))];
  const [sz, cz] = [Math.sin(degToRad(r[2])), Math.cos(degToRad(r[2]))];
  const x = [cy * cz, cy * sz, sy];
  const y = [sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, -sx * cy];
  const z = [-sx * sz - cx * sy * cz, sx * cz - cx * sy * sz, cx * cy];
  return new Mat4([
    ...x.map((v) => v * s[0]), 0, ...y.map((v) => v * s[1]), 0, ...z.map((v) => v * s[2]), 0, p[0], p[1], p[2], 1,
  ]);
}

export class SceneNode {
  #opacity;

  constructor(map, parent) {
    if (!isObject(map)) throw new DataError('a node is not an object');
    this.id = keyOf(map, 'id') ?? '';
    this.name = typeof map.name === 'string' ? decodeText(map.name) : '';
    this.metadata = decodeMetadata(map.metadata);
    this.position = numbersOf(map, 'p', 3, [0, 0, 0]);
    this.rotation = numbersOf(map, 'r', 3, [0, 0, 0]);
    this.scale = numbersOf(map, 's', 3, [1, 1, 1]);
    const flags = map.f ?? 1;
    if (!Number.isSafeInteger(flags)) throw new DataError('a node\'s "f" is not an integer');
    this.flags = flags;
    this.visible = (flags & NodeFlags.VISIBLE) !== 0;
    this.parent = parent;
    this.#opacity = 1;
    // What the renderer draws with: its own opacity times its parent's drawn one, 0 while hidden.
    this.drawnOpacity = this.visible && (parent ? parent.drawnOpacity > 0 : true) ? 1 : 0;
    this.priority = Number.isSafeInteger(map.z) ? map.z : 0;
    this.geometries = listOf(map, 'geometries');
    // The box of its own geometries, for culling: min x, y, z, max x, y, z.
    this.box = numbersOf(map, 'bb', 6, null);
    this.anims = isObject(map.anims) ? map.anims : null;
    this.description = map;
    this.children = [];
    this.local = localMatrix(this.position, this.rotation, this.scale);
    this.world = new Mat4();
    this.updateWorld();
  }

  updateWorld() {
    if (this.parent) this.world.multiplyMatrices(this.parent.world, this.local);
    else this.world.copy(this.local);
  }

  // The node's own opacity, 0 to 1; its subtree draws with it. A value that is no number changes nothing.
  get opacity() {
    return this.#opacity;
  }

  set opacity(value) {
    const number = Number(value);
    if (Number.isNaN(number)) return;
    this.#opacity = Math.min(1, Math.max(0, number));
    spreadOpacity(this);
    this.#treeRoot().onNodeChange?.(this, false);
  }

  // Shows or hides the node; a change fires "visibilitychange" through the tree's root and asks for a frame.
  setVisible(visible) {
    const shown = Boolean(visible);
    if (shown === this.visible) return;
    this.visible = shown;
    spreadOpacity(this);
    this.#treeRoot().onNodeChange?.(this, true);
  }

  #treeRoot() {
    let node = this;
    while (node.parent) node = node.parent;
    return node;
  }

  // Shown: its own flag and every ancestor's.
  get shown() {
    for (let node = this; node; node = node.parent) if (!node.visible) return false;
    return true;
  }

  traverse(visit) {
    const stack = [this];
    while (stack.length) {
      const node = stack.pop();
      visit(node);
      for (let i = node.children.length - 1; i >= 0; --i) stack.push(node.children[i]);
    }
  }
}

// The drawn opacity of the node and its subtree, from their own values and the node's parent.
export function spreadOpacity(node) {
  node.traverse((item) => {
    const parent = item.parent ? item.parent.drawnOpacity : 1;
    item.drawnOpacity = item.visible ? parent * item.opacity : 0;
  });
}

// Without a prototype, every key the document holds is a plain key: "__proto__" sets no prototype and the
// page's scripts find no inherited names among them.
function decodeMetadata(metadata) {
  const decoded = Object.create(null);
  if (!isObject(metadata)) return decoded;
  for (const [key, value] of Object.entries(metadata)) {
    decoded[decodeText(key)] = typeof value === 'string' ? decodeText(value) : value;
  }
  return decoded;
}

// The nodes under rootMap, its own included, checked against the depth cap; counting stops once past `room`.
function countNodes(rootMap, room) {
  let count = 1;
  const pending = [{ map: rootMap, depth: 0 }];
  while (pending.length) {
    const { map, depth } = pending.pop();
    const children = listOf(map, 'children');
    if (children.length && depth >= MAX_TREE_DEPTH)
      throw new DataError(`the node tree nests deeper than ${MAX_TREE_DEPTH} levels`);
    count += children.length;
    if (count > room) break;
    for (const child of children) if (isObject(child)) pending.push({ map: child, depth: depth + 1 });
  }
  return count;
}

// Builds the tree without recursion, so a hostile nesting fails on the cap rather than the call stack. Its nodes
// are counted against the caps before any is made, then made some thousands between two turns of the page
// (`nextTurn` resolves on the next). onSkeleton(node, skeletonMap) registers each skeleton as its node is read.
export async function readNodeTree(rootMap, { onSkeleton, budget = new LoadBudget(), nextTurn = async () => {} } = {}) {
  budget.spend('nodes', countNodes(rootMap, MAX_NODES - budget.total('nodes')), MAX_NODES);
  const root = new SceneNode(rootMap, null);
  const pending = [{ node: root, map: rootMap }];
  for (let made = 1; pending.length; ) {
    const { node, map } = pending.pop();
    if (isObject(map.skeleton)) onSkeleton?.(node, map.skeleton);
    for (const childMap of listOf(map, 'children')) {
      const child = new SceneNode(childMap, node);
      node.children.push(child);
      pending.push({ node: child, map: childMap });
      if (++made % NODES_PER_TURN === 0) await nextTurn();
    }
  }
  return root;
}
