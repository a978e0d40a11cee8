import { DataError } from '../load/DataError.mjs';
import { Bit } from '../render/Programs.mjs';
import { readBackground, readEnvironment } from '../scene/SceneSettings.mjs';
import { isObject, keyOf, numbersOf } from '../scene/Values.mjs';
import { mix } from './CameraBlend.mjs';
import { SnapshotFlags } from './SnapshotFlags.mjs';

// The scene-wide parts of snapshots: environment, background, ground shadow and lightmap. Read while loading,
// so a bad one ends the load and every program they need is requested with the scene's.
//
// Over a crossfade the environment's cube maps blend in the material programs (model.blend: the second
// environment and its weight, which the renderer reads), colours mix, and what cannot blend (a background of
// another kind, the shadow and lightmap pictures) changes halfway.

function readSettings(snapshot) {
  const flags = snapshot.flags;
  const part = (flag, key, read) => {
    if (!(flags & flag) || !Object.hasOwn(snapshot, key)) return null;
    if (!isObject(snapshot[key])) throw new DataError(`a snapshot's "${key}" is not an object`);
    return read(snapshot[key]);
  };
  return {
    environment: part(SnapshotFlags.ENVIRONMENT, 'environment', readEnvironment),
    background: part(SnapshotFlags.BACKGROUND, 'background', readBackground),
    shadow: part(SnapshotFlags.LIGHTMAP, 'shadow', (map) => ({
      mapping: numbersOf(map, 'm', 4, [0, 0, 0, 0]), texture: keyOf(map, 'texture'),
    })),
    lightmap: part(SnapshotFlags.LIGHTMAP, 'lightmap', (map) => ({ texture: keyOf(map, 'texture') })),
  };
}

export class SceneBlend {
  constructor(model) {
    this.model = model;
    const snapshots = Array.isArray(model.description.snapshots) ? model.description.snapshots : [];
    this.settings = snapshots.map((snapshot) => (isObject(snapshot) && Number.isInteger(snapshot.flags) ? readSettings(snapshot) : {}));
    this.backgrounds = this.settings.map((settings) => settings.background).filter(Boolean);
    this.blendsEnvironment = this.settings.some((settings) => settings.environment);
    model.blend = null;
  }

  // Renderer hook: the material programs can blend two environments when a snapshot changes it.
  extraBits() {
    return this.blendsEnvironment ? [Bit.ENVIRONMENT_CROSSFADE] : [];
  }

  // The changes (amount, done) of snapshot `index`.
  changes(index) {
    const settings = this.settings[index] ?? {};
    const model = this.model;
    const current = model.settings;
    const changes = [];
    const halfway = (key) => {
      const from = current[key];
      const to = settings[key];
      changes.push((amount) => (current[key] = amount < 0.5 ? from : to));
    };
    if (settings.environment) {
      const from = current.environment;
      const to = settings.environment;
      changes.push((amount, done) => {
        current.environment = done ? to : { ...from, color: mix(from.color, to.color, amount) };
        model.blend = done ? null : { environment: to, weight: amount };
      });
    }
    if (settings.background) {
      const from = current.background;
      const to = settings.background;
      changes.push((amount) => {
        const kind = amount < 0.5 ? from : to;
        current.background = { ...kind, color: mix(from.color, to.color, amount), color2: mix(from.color2, to.color2, amount) };
      });
    }
    if (settings.shadow) halfway('shadow');
    if (settings.lightmap) halfway('lightmap');
    return changes;
  }
}
