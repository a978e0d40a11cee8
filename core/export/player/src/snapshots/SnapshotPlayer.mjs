import { crossfade } from '../decode/Crossfade.mjs';
import { readCameraState } from '../camera/CameraState.mjs';
import { localMatrix } from '../scene/Nodes.mjs';
import { isObject } from '../scene/Values.mjs';
import { cameraBlend, mix } from './CameraBlend.mjs';
import { SnapshotFlags } from './SnapshotFlags.mjs';

// Applies the description's snapshots: each crossfades from the scene as it is to its stored states over
// "crossfadeDuration" seconds, then holds for "duration" before its "next". Advanced by the viewer's frame loop.

export { SnapshotFlags };

function finite(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

export class SnapshotPlayer {
  // scene: { model, renderer, snapshots, animator, emit(name, payload) }.
  constructor(scene) {
    this.scene = scene;
    this.current = null;
    this.pending = null;
    this.nodes = new Map();
    scene.model.tree.traverse((node) => this.nodes.set(node.id, node));
  }

  get snapshots() {
    return this.scene.snapshots ?? [];
  }

  // Starts snapshot `index`; one already crossfading stops where it is.
  apply(index) {
    const snapshot = this.snapshots[index];
    if (!isObject(snapshot)) return false;
    const flags = Number.isInteger(snapshot.flags) ? snapshot.flags : 0;
    const changes = [];
    if (flags & SnapshotFlags.CAMERA && isObject(snapshot.camera))
      changes.push(cameraBlend(this.scene.model.camera, readCameraState(snapshot.camera)));
    if (flags & SnapshotFlags.MATERIALS && isObject(snapshot.geometries)) changes.push(...this.#materialChanges(snapshot));
    changes.push(...(this.scene.model.sceneBlend?.changes(index) ?? []));
    if (flags & (SnapshotFlags.TRANSFORMS | SnapshotFlags.VISIBILITY) && isObject(snapshot.nodes)) {
      for (const [id, state] of Object.entries(snapshot.nodes)) {
        const node = this.nodes.get(id);
        if (node && isObject(state)) changes.push(...this.#nodeChanges(node, state, flags));
      }
    }
    this.current = {
      index,
      snapshot,
      changes,
      elapsed: 0,
      fade: Math.max(0, finite(snapshot.crossfadeDuration, 0)),
      exponent: finite(snapshot.crossfadeExp, 1),
      duration: Math.max(0, finite(snapshot.duration, 0)),
      ready: false,
    };
    this.scene.emit('snapshotstart', { index, snapshot });
    this.#animations(snapshot);
    this.advance(0);
    return true;
  }

  // Each geometry wears its snapshot material from halfway through the crossfade.
  #materialChanges(snapshot) {
    const materials = this.scene.model.snapshotMaterials;
    if (!materials) return [];
    return Object.keys(snapshot.geometries).flatMap((id) => {
      const key = materials.materialOf(snapshot, id);
      if (key === null) return [];
      let worn = false;
      return [(amount) => {
        if (worn || amount < 0.5) return;
        worn = true;
        materials.choose(this.scene.renderer?.drawables ?? [], id, key);
      }];
    });
  }

  #nodeChanges(node, state, flags) {
    const changes = [];
    if (flags & SnapshotFlags.TRANSFORMS) {
      const from = [node.position, node.rotation, node.scale];
      const to = ['p', 'r', 's'].map((key, i) => (Array.isArray(state[key]) && state[key].length === 3 &&
        state[key].every(Number.isFinite) ? state[key] : from[i]));
      changes.push((amount) => {
        [node.position, node.rotation, node.scale] = from.map((value, i) => mix(value, to[i], amount));
        node.local = localMatrix(node.position, node.rotation, node.scale);
      });
    }
    const shown = Number.isInteger(state.f) ? (state.f & 1) !== 0 : node.visible;
    if (flags & SnapshotFlags.VISIBILITY && shown !== node.visible) {
      const start = node.visible ? node.opacity : 0;
      changes.push((amount, done) => {
        const visible = shown || !done;
        if (visible !== node.visible) {
          node.visible = visible;
          this.scene.emit('visibilitychange', { node });
        }
        node.opacity = done ? 1 : mix(start, shown ? 1 : 0, amount);
      });
    }
    return changes;
  }

  // "stop" entries fade out now; "play" entries start once the crossfade is over, after their delay.
  #animations(snapshot) {
    const animator = this.scene.animator;
    if (!animator || !Array.isArray(snapshot.animations)) return;
    const crossfadeTime = Math.max(0, finite(snapshot.crossfadeDuration, 0));
    for (const entry of snapshot.animations) {
      if (!isObject(entry) || !Number.isInteger(entry.index)) continue;
      if (entry.stop === true) animator.stop(entry.index, finite(entry.fadeOutTime, 0));
      if (entry.play === true) {
        animator.play(entry.index, { ...entry, delay: Math.max(0, finite(entry.delay, 0)) + crossfadeTime });
      }
    }
  }

  // Advances the running snapshot; true while it changed the scene.
  advance(seconds) {
    if (this.pending !== null) {
      const next = this.pending;
      this.pending = null;
      this.apply(next);
    }
    const current = this.current;
    if (!current) return false;
    current.elapsed += seconds;
    let changed = false;
    if (!current.ready) {
      const done = current.elapsed >= current.fade;
      const amount = done ? 1 : crossfade(current.elapsed / current.fade, current.exponent);
      for (const change of current.changes) change(amount, done);
      changed = current.changes.length > 0;
      if (changed) this.scene.model.tree.traverse((node) => node.updateWorld());
      if (done) {
        current.ready = true;
        this.scene.emit('snapshotready', { snapshot: current.snapshot });
      }
    }
    if (current.ready && current.elapsed >= current.fade + current.duration) {
      this.current = null;
      this.scene.emit('snapshotfinish', { snapshot: current.snapshot });
      // A snapshot without a duration stays; the next one starts on the following frame.
      const next = current.snapshot.next;
      if (current.duration > 0 && Number.isInteger(next) && next >= 0) this.pending = next;
    }
    return changed;
  }
}
