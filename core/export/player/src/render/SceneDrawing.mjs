import { decodeIndices, decodePositions, elementCount } from '../decode/Geometry.mjs';
import { MAX_VERTICES, decodePart, geometryParts } from '../scene/Geometries.mjs';
import { NodeFlags } from '../scene/Nodes.mjs';
import { decodePicture, encodedPicture, readTexturePixels } from '../scene/Textures.mjs';
import { keyText, offsetOf } from '../scene/Values.mjs';
import { SceneRenderer } from './Renderer.mjs';

const MAX_DOME_INDICES = 1 << 16;

// The GPU side of loading, drawing and restoring a scene: `scene` is the viewer's { gl, blocks, imageText,
// model, renderer }.

// Uploads every raw texture and starts decoding the encoded pictures; each slot draws its thumbnail until its
// picture is uploaded.
export async function uploadTextures(scene) {
  const { model, renderer, blocks } = scene;
  for (const texture of model.textures.values()) {
    renderer.uploadTexture(texture, await readTexturePixels(texture, blocks));
    if (texture.idata && !model.pictures.has(texture.id)) {
      model.pictures.set(texture.id, decodePicture(encodedPicture(texture, blocks, scene.imageText)));
    }
  }
}

// Pictures larger than the GPU takes are halved until they fit.
export async function fitted(picture, maxSize) {
  let { width, height } = picture;
  if (width <= maxSize && height <= maxSize) return picture;
  while (width > maxSize || height > maxSize) {
    width = Math.max(1, width >> 1);
    height = Math.max(1, height >> 1);
  }
  if (typeof createImageBitmap === 'function') {
    return createImageBitmap(picture, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
  }
  const canvas = document.createElement('canvas');
  Object.assign(canvas, { width, height });
  canvas.getContext('2d').drawImage(picture, 0, 0, width, height);
  return canvas;
}

// Each picture replaces its thumbnail once decoded; loading does not wait for them. Resolves when all are up.
export function uploadPictures(scene) {
  const { model } = scene;
  const uploads = [...model.pictures].map(([id, pending]) =>
    pending
      .then((picture) => fitted(picture, scene.renderer.capabilities.maxTextureSize))
      .then((picture) => {
        model.pictures.set(id, Promise.resolve(picture));
        // Objects of a lost context are remade with the picture when it is restored.
        if (scene.renderer.stale) return;
        scene.renderer.uploadPicture(model.textures.get(id), picture);
        // Frames averaged with the thumbnail are dropped.
        scene.accumulating = false;
        scene.viewer.invalidate();
      })
      .catch((error) => console.warn(`Mivo: a texture's picture could not be shown: ${error.message}`)),
  );
  return Promise.all(uploads);
}

export async function uploadGeometry(scene) {
  const { model, renderer, blocks } = scene;
  const nodes = [];
  model.tree.traverse((node) => nodes.push(node));
  for (const node of nodes) {
    // Merged data uploads its own, from its own data part.
    if (scene.mergedData?.nodes.has(node)) continue;
    // Callouts, pictures and notes place their quads on the screen, not in the world.
    if (node.flags & (NodeFlags.SCREEN | NodeFlags.CALLOUT)) continue;
    for (const geometry of node.geometries) {
      const material = model.materials.get(keyText(geometry?.material)) ?? null;
      for (const part of geometryParts(geometry))
        renderer.addPart(node, material, await decodePart(part, blocks), geometry?.id ?? null);
    }
  }
  const dome = model.settings.background.dome;
  if (dome && model.settings.background.defs & 32) {
    renderer.setDome(await decodeDome(dome, blocks));
  }
}

async function decodeDome(dome, blocks) {
  const positionBytes = await blocks.readAtMost(offsetOf(dome, 'vertices'), MAX_VERTICES * 12);
  const vertexCount = elementCount(positionBytes, 12, 'dome positions');
  const indexBytes = await blocks.readAtMost(offsetOf(dome, 'indices'), MAX_DOME_INDICES * 2);
  return {
    vertexCount,
    positions: decodePositions(positionBytes, vertexCount),
    normals: new Float32Array(vertexCount * 3),
    texCoords: [null, null, null, null],
    indices: decodeIndices(indexBytes, elementCount(indexBytes, 2, 'dome indices'), vertexCount),
    skin: null,
  };
}

export function createRenderer(scene) {
  const renderer = new SceneRenderer(scene.gl);
  scene.renderer = renderer;
  renderer.createContextObjects(scene.model);
  const canvas = scene.gl.canvas;
  // Until its objects are made again, the renderer must not touch (or delete) those of the lost context.
  canvas.addEventListener?.('webglcontextlost', () => (renderer.stale = true));
}

export function requestPrograms(scene) {
  return scene.renderer.requestPrograms(scene.model);
}

// Every GPU object again, from the kept data part and decoded pictures; the blocks decode again.
export async function rebuild(scene) {
  scene.renderer.ready = false;
  scene.renderer.createContextObjects(scene.model);
  await uploadTextures(scene);
  await uploadGeometry(scene);
  await scene.mergedData?.restore();
  await requestPrograms(scene);
  await uploadPictures(scene);
  scene.blocks.drop();
  scene.renderer.ready = true;
}

// One frame; asks for the next while the accumulation goes on. A frame that someone else asked for means the
// scene may have changed, so the accumulation starts over.
export function drawScene(scene, gl) {
  const renderer = scene?.renderer;
  if (!renderer?.ready || gl.isContextLost()) return;
  if (!scene.accumulating) renderer.reset();
  const width = gl.drawingBufferWidth;
  const ratio = gl.canvas.clientWidth > 0 ? width / gl.canvas.clientWidth : 1;
  scene.accumulating = renderer.draw(scene.model, width, gl.drawingBufferHeight, ratio);
  if (scene.accumulating) scene.viewer.invalidate();
}

export function restoreScene(scene) {
  rebuild(scene)
    .then(() => scene.viewer.invalidate())
    .catch((error) => console.warn(`Mivo: the scene could not be restored: ${error.message}`));
}
