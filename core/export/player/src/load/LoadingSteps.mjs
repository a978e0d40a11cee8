import {
  createRenderer, rebuild, requestPrograms, uploadGeometry, uploadPictures, uploadTextures,
} from '../render/SceneDrawing.mjs';
import { createAnimator, startMotion } from '../animation/Motion.mjs';
import { loadAnnotations } from '../annotations/AnnotationPass.mjs';
import { createModel, publicObjects, readDefinitions, readShaderTexts, readTree } from '../scene/SceneModel.mjs';

// The loading steps a scene runs through, in order, each { name, run } where run may return a promise and may wait
// for the page's next turn through the function it is given. `scene` holds { viewer, gl, description, blocks,
// imageText }; the steps leave the public objects in it: root, camera, materials, animations, snapshots.
export function loadingSteps(scene) {
  let lostWhileLoading = false;
  return [
    {
      name: 'shaders',
      run: () => {
        scene.model = createModel(scene.description);
        scene.gl.canvas?.addEventListener?.('webglcontextlost', () => (lostWhileLoading = !scene.renderer?.ready));
        return readShaderTexts(scene.model, scene.blocks);
      },
    },
    { name: 'materials', run: () => readDefinitions(scene.model) },
    { name: 'node tree', run: (nextTurn) => readTree(scene.model, nextTurn) },
    { name: 'animations', run: () => createAnimator(scene) },
    {
      name: 'textures',
      run: () => {
        createRenderer(scene);
        return uploadTextures(scene);
      },
    },
    { name: 'geometry', run: () => uploadGeometry(scene) },
    { name: 'annotations', run: () => loadAnnotations(scene) },
    { name: 'programs', run: () => requestPrograms(scene) },
    {
      name: 'pictures',
      run: () => {
        uploadPictures(scene);
      },
    },
    {
      name: 'public objects',
      run: async () => {
        // Objects made before a loss mid-load are gone with that context.
        if (lostWhileLoading) await rebuild(scene);
        scene.blocks.drop();
        scene.renderer.ready = true;
        Object.assign(scene, publicObjects(scene.model));
      },
    },
    { name: 'snapshots', run: () => startMotion(scene) },
  ];
}
