import { decodePart, geometryParts } from '../scene/Geometries.mjs';
import { NodeFlags } from '../scene/Nodes.mjs';
import { createModel, readDefinitions, readTree } from '../scene/SceneModel.mjs';
import { decodePicture, encodedPicture, readTexturePixels } from '../scene/Textures.mjs';
import { isObject } from '../scene/Values.mjs';

// Another data file's node tree added under a node of a loaded scene. Its texture and material keys are renamed
// apart from the scene's own, then read, uploaded and drawn with the scene's programs. Nothing of the scene
// changes until the merged data has been read whole.

let merges = 0;

// A copy of the description whose texture ids, material keys and the keys naming them carry the prefix.
function renamedApart(description, prefix) {
  const copy = structuredClone(description);
  const rename = (key) => (typeof key === 'string' || typeof key === 'number' ? `${prefix}${key}` : key);
  if (Array.isArray(copy.textures)) {
    for (const texture of copy.textures) if (isObject(texture)) texture.id = rename(texture.id);
  }
  if (isObject(copy.materialsDict)) {
    const dictionary = {};
    for (const [key, material] of Object.entries(copy.materialsDict)) {
      for (const layer of Array.isArray(material?.layers) ? material.layers : []) {
        if (!isObject(layer)) continue;
        // Slot texture keys end in "T" ("dcT", "frT"...).
        for (const name of Object.keys(layer)) if (/T$/.test(name)) layer[name] = rename(layer[name]);
      }
      dictionary[rename(key)] = material;
    }
    copy.materialsDict = dictionary;
  }
  const pending = isObject(copy.root) ? [copy.root] : [];
  while (pending.length) {
    const node = pending.pop();
    for (const geometry of Array.isArray(node.geometries) ? node.geometries : []) {
      if (isObject(geometry) && geometry.material !== undefined) geometry.material = rename(geometry.material);
    }
    for (const child of Array.isArray(node.children) ? node.children : []) if (isObject(child)) pending.push(child);
  }
  return copy;
}

// Reads `merged` ({ description, blocks, imageText, parent }) and adds its root under the parent node.
export async function mergeData(scene, merged) {
  if (!scene?.renderer || !merged.parent) throw new Error('there is no scene to merge into');
  merges += 1;
  const model = createModel(renamedApart(merged.description, `merge${merges}:`));
  readDefinitions(model);
  readTree(model);
  const { blocks } = merged;
  const parts = [];
  const nodes = [];
  model.root.traverse((node) => nodes.push(node));
  for (const node of nodes) {
    if (node.flags & (NodeFlags.SCREEN | NodeFlags.CALLOUT)) continue;
    for (const geometry of node.geometries) {
      const material = model.materials.get(String(geometry?.material)) ?? null;
      for (const part of geometryParts(geometry)) parts.push({ node, material, part: await decodePart(part, blocks) });
    }
  }
  const textures = [];
  for (const texture of model.textures.values()) textures.push({ texture, faces: await readTexturePixels(texture, blocks) });

  // Read whole: now the scene takes it.
  const { renderer } = scene;
  const target = scene.model;
  for (const [key, material] of model.materials) target.materials.set(key, material);
  for (const { texture, faces } of textures) {
    target.textures.set(texture.id, texture);
    renderer.uploadTexture(texture, faces);
    if (texture.idata) {
      decodePicture(encodedPicture(texture, blocks, merged.imageText))
        .then((picture) => {
          if (renderer.lost) return;
          renderer.uploadPicture(texture, picture);
          scene.accumulating = false;
          scene.viewer.invalidate();
        })
        .catch((error) => console.warn(`Mivo: a merged picture could not be shown: ${error.message}`));
    }
  }
  const root = model.root;
  root.parent = merged.parent;
  merged.parent.children.push(root);
  root.traverse((node) => node.updateWorld());
  for (const { node, material, part } of parts) renderer.addPart(node, material, part);
  await renderer.requestPrograms(target);
  scene.accumulating = false;
}
