// The loading steps a scene runs through, in order, each { name, run } where run may return a promise. `scene`
// holds { viewer, gl, description, blocks, imageText }; the steps leave the public objects in it: root, camera,
// materials, animations, snapshots.
export function loadingSteps(scene) {
  void scene;
  // LOADING STEPS: materials, textures, shaders, node tree, camera, environment, background, floor, shadow,
  // lightmap, public objects, start-up animations, snapshots.
  return [];
}
