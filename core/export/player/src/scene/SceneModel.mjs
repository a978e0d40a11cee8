import { applyFloorObstacle, readCameraState } from '../camera/CameraState.mjs';
import { DataError } from '../load/DataError.mjs';
import { LoadBudget } from '../load/LoadBudget.mjs';
import { bytesToByteText } from '../load/Loader.mjs';
import { decodeText } from '../decode/Text.mjs';
import { readMaterials } from './Materials.mjs';
import { readNodeTree } from './Nodes.mjs';
import { readSceneSettings } from './SceneSettings.mjs';
import { readTextures } from './Textures.mjs';
import { isObject, keyOf, keyText, listOf } from './Values.mjs';

// The scene as the loading steps read it from the description: plain data, no GPU objects, so a restored
// context can make those again from it.

const SHADER_COUNT = 6;
// A shader source is text of some kilobytes; this bounds what its block may inflate to.
const SHADER_CAP = 1 << 20;

// budget: what the scene may hold, shared with the files merged into it.
export function createModel(description, budget = new LoadBudget()) {
  if (!isObject(description)) throw new DataError('the description is not an object');
  return { description, budget, skeletons: new Map(), pictures: new Map() };
}

// [[vertex, fragment] of background, material, blend].
export async function readShaderTexts(model, blocks) {
  const offsets = model.description.shaders;
  if (!Array.isArray(offsets) || offsets.length !== SHADER_COUNT) throw new DataError('"shaders" is not six offsets');
  const texts = [];
  for (const offset of offsets) texts.push(bytesToByteText(await blocks.readAtMost(offset, SHADER_CAP)));
  model.shaderTexts = [texts.slice(0, 2), texts.slice(2, 4), texts.slice(4, 6)];
}

export function readDefinitions(model) {
  const description = model.description;
  model.settings = readSceneSettings(description);
  model.materials = readMaterials(description);
  model.textures = readTextures(description, model.budget);
  const camera = readCameraState(isObject(description.camera) ? description.camera : {});
  model.camera = model.settings.floor?.obstacle ? applyFloorObstacle(camera) : camera;
}

// nextTurn: resolves on the page's next turn, where the tree's reading goes on.
export async function readTree(model, nextTurn) {
  const description = model.description;
  if (!isObject(description.root)) throw new DataError('the description has no root node');
  model.tree = await readNodeTree(description.root, {
    onSkeleton: (node, skeleton) => model.skeletons.set(keyOf(skeleton, 'id') ?? '', { node, skeleton }),
    budget: model.budget,
    nextTurn,
  });
  const rootId = keyOf(description, 'rId') ?? model.tree.id;
  let root = null;
  model.tree.traverse((node) => {
    if (!root && node.id === rootId) root = node;
  });
  model.root = root ?? model.tree;
}

function decodeNamed(list) {
  return list.map((item) => (isObject(item) && typeof item.name === 'string' ? { ...item, name: decodeText(item.name) } : item));
}

// What the page reads: root, camera, materials, animations and snapshots.
export function publicObjects(model) {
  const description = model.description;
  const materials = listOf(description, 'materials')
    .map((key) => model.materials.get(keyText(key)))
    .filter(Boolean);
  return {
    root: model.root,
    camera: model.camera,
    materials,
    animations: decodeNamed(listOf(description, 'animations')),
    snapshots: decodeNamed(listOf(description, 'snapshots')),
  };
}
