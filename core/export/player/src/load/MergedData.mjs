import { AnnotationPass } from '../annotations/AnnotationPass.mjs';
import { nextTurn } from '../page/StepQueue.mjs';
import { fitted } from '../render/SceneDrawing.mjs';
import { decodePart, geometryParts } from '../scene/Geometries.mjs';
import { NodeFlags } from '../scene/Nodes.mjs';
import { createModel, readDefinitions, readTree } from '../scene/SceneModel.mjs';
import { decodePicture, encodedPicture, readTexturePixels } from '../scene/Textures.mjs';
import { isObject, keyText } from '../scene/Values.mjs';
import { LoadBudget } from './LoadBudget.mjs';

// Another data file's node tree added under a node of a loaded scene. Its texture and material keys are renamed
// apart from the scene's own, then read, uploaded and drawn with the scene's programs. Nothing of the scene
// changes until the merged data has been read whole; what it holds counts against the scene's caps.

let merges = 0;

// A copy of the description whose texture ids, material keys and the keys naming them carry the prefix; the
// geometries' keys are renamed once the tree is read. Only what is renamed is copied, one level at a time: a
// merged file's values may nest deeper than a deep copy can follow.
function renamedApart(description, rename) {
  const copy = { ...description };
  if (Array.isArray(description.textures)) {
    copy.textures = description.textures.map((texture) => (isObject(texture) ? { ...texture, id: rename(texture.id) } : texture));
  }
  if (isObject(description.materialsDict)) {
    const dictionary = {};
    for (const [key, material] of Object.entries(description.materialsDict)) {
      const layers = Array.isArray(material?.layers) ? material.layers : null;
      dictionary[rename(key)] = layers ? { ...material, layers: layers.map((layer) => renamedSlots(layer, rename)) } : material;
    }
    copy.materialsDict = dictionary;
  }
  return copy;
}

// Slot texture keys end in "T" ("dcT", "frT"...).
function renamedSlots(layer, rename) {
  if (!isObject(layer)) return layer;
  const copy = { ...layer };
  for (const name of Object.keys(layer)) if (/T$/.test(name)) copy[name] = rename(layer[name]);
  return copy;
}

function renameGeometryMaterials(tree, rename) {
  tree.traverse((node) => {
    node.geometries = node.geometries.map((geometry) =>
      (isObject(geometry) && geometry.material !== undefined ? { ...geometry, material: rename(geometry.material) } : geometry));
  });
}

// The meshes and raw textures of one merged file, decoded from its data part.
async function readGpuData({ model, blocks }) {
  const parts = [];
  const nodes = [];
  model.root.traverse((node) => nodes.push(node));
  for (const node of nodes) {
    if (node.flags & (NodeFlags.SCREEN | NodeFlags.CALLOUT)) continue;
    for (const geometry of node.geometries) {
      const material = model.materials.get(keyText(geometry?.material)) ?? null;
      for (const part of geometryParts(geometry)) parts.push({ node, material, part: await decodePart(part, blocks) });
    }
  }
  const textures = [];
  for (const texture of model.textures.values()) textures.push({ texture, faces: await readTexturePixels(texture, blocks) });
  return { parts, textures };
}

// The files merged into one scene. Each keeps its model and data part, as the scene keeps its own, so that a
// restored context makes its meshes and textures again.
export class MergedData {
  constructor(scene) {
    this.scene = scene;
    this.files = [];
    // Every node of merged trees: the scene's own uploads pass them by.
    this.nodes = new Set();
  }

  // Reads `merged` ({ description, blocks, imageText, parent }) and adds its root under the parent node.
  async add(merged) {
    const scene = this.scene;
    if (!scene?.renderer || !merged.parent) throw new Error('there is no scene to merge into');
    const budget = new LoadBudget(scene.model.budget);
    let read;
    try {
      read = await this.#read(merged, budget);
    } catch (error) {
      budget.refund();
      throw error;
    }
    const { file, gpuData, annotations } = read;
    const model = file.model;

    // Read whole: now the scene takes it.
    const target = scene.model;
    for (const [key, material] of model.materials) target.materials.set(key, material);
    const root = model.root;
    root.parent = merged.parent;
    merged.parent.children.push(root);
    root.traverse((node) => {
      node.updateWorld();
      this.nodes.add(node);
    });
    scene.annotations?.add(annotations.items);
    this.files.push(file);
    this.#upload(file, gpuData);
    file.blocks.drop();
    await scene.renderer.requestPrograms(target);
    scene.accumulating = false;
  }

  // The merged file's model, meshes, textures and annotations, counted against the scene's caps.
  async #read(merged, budget) {
    merges += 1;
    const prefix = `merge${merges}:`;
    const rename = (key) => (typeof key === 'string' || typeof key === 'number' ? `${prefix}${key}` : key);
    const model = createModel(renamedApart(merged.description, rename), budget);
    readDefinitions(model);
    await readTree(model, () => nextTurn());
    renameGeometryMaterials(model.tree, rename);
    const file = { model, blocks: merged.blocks, imageText: merged.imageText, pictures: new Map() };
    const gpuData = await readGpuData(file);
    const annotations = new AnnotationPass(this.scene);
    await annotations.load(model, merged.blocks);
    return { file, gpuData, annotations };
  }

  // After a restored context, before the scene's programs are requested.
  async restore() {
    for (const file of this.files) {
      this.#upload(file, await readGpuData(file));
      file.blocks.drop();
    }
  }

  #upload(file, { parts, textures }) {
    const scene = this.scene;
    const renderer = scene.renderer;
    for (const { texture, faces } of textures) {
      renderer.uploadTexture(texture, faces);
      if (!texture.idata) continue;
      // Decoded once; a restore uploads the same picture again.
      if (!file.pictures.has(texture.id)) {
        const picture = decodePicture(encodedPicture(texture, file.blocks, file.imageText))
          .then((decoded) => fitted(decoded, renderer.capabilities.maxTextureSize));
        file.pictures.set(texture.id, picture);
      }
      file.pictures.get(texture.id)
        .then((picture) => {
          // Objects of a lost context are made again when it is restored.
          if (renderer.stale || renderer !== scene.renderer) return;
          renderer.uploadPicture(texture, picture);
          scene.accumulating = false;
          scene.viewer.invalidate();
        })
        .catch((error) => console.warn(`Mivo: a merged picture could not be shown: ${error.message}`));
    }
    for (const { node, material, part } of parts) renderer.addPart(node, material, part);
  }
}
