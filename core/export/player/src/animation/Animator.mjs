import { evaluateTracks, parseAnims } from '../decode/Tracks.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { Bit } from '../render/Programs.mjs';
import { localMatrix } from '../scene/Nodes.mjs';
import { isObject } from '../scene/Values.mjs';
import { applyCameraStateMatrix, cameraStateMatrix } from './CameraTracks.mjs';
import { Playback, playOptions, readAnimationRanges } from './Playback.mjs';
import { SkeletonPose } from './Skeletons.mjs';

// Plays the scene's animations on its nodes and skeletons. The viewer's frame loop advances it; a frame that
// moves anything restarts the accumulation. Node "anims" are read while loading, so bad tracks end the load.

const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

function lerpInto(target, matrix, weight) {
  const a = target.elements;
  const b = matrix.elements;
  for (let i = 0; i < 16; ++i) a[i] += (b[i] - a[i]) * weight;
}

export class Animator {
  constructor(model) {
    this.model = model;
    this.ranges = readAnimationRanges(model.description.animations);
    this.playing = [];
    this.animated = [];
    model.tree.traverse((node) => {
      const tracks = parseAnims(node.anims ?? undefined);
      if (tracks.size) this.animated.push({ node, tracks });
    });
    const camera = model.description.camera;
    this.cameraTracks = parseAnims(isObject(camera) ? camera.anims : undefined);
    // The camera's state matrix when its animations began; null while none drives it.
    this.cameraBase = null;
    this.skeletons = new Map();
    for (const [id, { skeleton }] of model.skeletons) this.skeletons.set(id, new SkeletonPose(skeleton));
    this.warned = new Set();
  }

  // Starts animation `index` (a start-up or snapshot entry's options); an index without an animation is ignored.
  play(index, map) {
    const range = this.ranges[index];
    if (!range) return;
    this.playing = this.playing.filter((playback) => playback.index !== index);
    this.playing.push(new Playback(index, range, playOptions(map)));
  }

  stop(index, fadeOutTime = 0) {
    for (const playback of this.playing) if (playback.index === index) playback.stop(fadeOutTime);
  }

  // Advances the clocks and poses the scene; true while anything moved.
  advance(seconds) {
    if (this.playing.length === 0) return false;
    const before = this.playing.map((playback) => playback.moving);
    for (const playback of this.playing) playback.advance(seconds);
    const moved = before.some(Boolean);
    this.playing = this.playing.filter((playback) => !playback.stopped);
    if (moved) this.pose();
    return moved;
  }

  // Nodes from their own transforms with each started animation's tracks blended in by its weight.
  pose() {
    for (const { node, tracks } of this.animated) {
      node.local = localMatrix(node.position, node.rotation, node.scale);
      for (const playback of this.playing) {
        const list = tracks.get(playback.index);
        if (!list || !playback.started) continue;
        lerpInto(node.local, evaluateTracks(list, playback.frame), playback.weight);
      }
    }
    this.model.tree.traverse((node) => node.updateWorld());
    this.#poseCamera();
    const driving = this.playing.find((playback) => playback.started);
    for (const skeleton of this.skeletons.values()) if (driving) skeleton.update(driving.frame);
  }

  // Animations that control the camera move it through its state matrix. They blend from the camera as it was
  // when they began, as nodes blend from their own transforms, so a fading weight does not compound frame by frame.
  #poseCamera() {
    const driving = this.playing.filter(
      (playback) => playback.started && playback.range.controlsCamera && this.cameraTracks.has(playback.index));
    if (driving.length === 0) {
      this.cameraBase = null;
      return;
    }
    const camera = this.model.camera;
    this.cameraBase ??= cameraStateMatrix(camera);
    const matrix = new Mat4(this.cameraBase.elements);
    for (const playback of driving)
      lerpInto(matrix, evaluateTracks(this.cameraTracks.get(playback.index), playback.frame), playback.weight);
    applyCameraStateMatrix(camera, matrix);
  }

  // Renderer hooks: whether a part draws skinned, and its joint matrices before each layer.
  skinOf(drawable) {
    const skin = drawable.skin;
    const skeleton = skin ? this.skeletons.get(skin.skeleton) : null;
    if (!skeleton) return null;
    if (!skeleton.fitsPrograms) {
      if (!this.warned.has(skeleton)) {
        this.warned.add(skeleton);
        console.warn(`Mivo: skeleton '${skeleton.name}' has more than 128 joints and is drawn without skinning`);
      }
      return null;
    }
    return skeleton;
  }

  extraBits(drawable) {
    return this.skinOf(drawable) ? [Bit.SKINNING] : [];
  }

  uploadSkin(renderer, program, drawable) {
    const skeleton = this.skinOf(drawable);
    if (!skeleton) return;
    const gl = renderer.gl;
    const bind = renderer.programs.uniform(program, 'uGBT');
    if (bind !== null) gl.uniformMatrix4fv(bind, false, drawable.skin.bindMatrix ?? IDENTITY);
    const joints = renderer.programs.uniform(program, 'uSM');
    if (joints !== null) gl.uniformMatrix4fv(joints, false, skeleton.matrices);
  }
}
