import { SceneBlend } from '../snapshots/SceneBlend.mjs';
import { SnapshotMaterials } from '../snapshots/SnapshotMaterials.mjs';
import { SnapshotPlayer } from '../snapshots/SnapshotPlayer.mjs';
import { isObject } from '../scene/Values.mjs';
import { Animator } from './Animator.mjs';

// What moves after loading: the animations and the snapshots, on the viewer's frame loop. The loading steps
// call these; scene is the viewer's { viewer, model, renderer, snapshots, emit }.

// Read with the node tree, before the programs are requested: the snapshots' materials and scene settings
// add programs of their own.
export function createAnimator(scene) {
  const model = scene.model;
  model.animator = new Animator(model);
  model.snapshotMaterials = new SnapshotMaterials(model);
  model.sceneBlend = new SceneBlend(model);
}

// After "loadend": the start-up animations, and the start snapshot after its delay. Every frame advances both
// and redraws (restarting the accumulation) while anything moved.
export function startMotion(scene) {
  const { viewer, model } = scene;
  const animator = model.animator;
  const player = new SnapshotPlayer({
    model, renderer: scene.renderer, snapshots: scene.snapshots, animator, emit: scene.emit,
  });
  scene.snapshotPlayer = player;
  const description = model.description;
  let startSnapshot = Number.isInteger(description.startSnapshot) && description.startSnapshot >= 0
    ? Math.max(0, Number.isFinite(description.snapshotDelay) ? description.snapshotDelay : 0) : null;
  let running = false;
  viewer.addEventListener('loadend', () => {
    running = true;
    for (const entry of Array.isArray(description.startAnimations) ? description.startAnimations : []) {
      if (isObject(entry) && Number.isInteger(entry.index)) animator.play(entry.index, entry);
    }
  });
  viewer.addEventListener('update', ({ deltaTime }) => {
    if (!running) return;
    const seconds = Number.isFinite(deltaTime) && deltaTime > 0 ? deltaTime : 0;
    if (startSnapshot !== null) {
      startSnapshot -= seconds;
      if (startSnapshot <= 0) {
        startSnapshot = null;
        player.apply(description.startSnapshot);
      }
    }
    const animated = animator.advance(seconds);
    const snapshotChanged = player.advance(seconds);
    if (animated || snapshotChanged) {
      scene.accumulating = false;
      viewer.invalidate();
    }
  });
}
