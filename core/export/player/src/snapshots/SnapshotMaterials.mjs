import { isObject, keyText } from '../scene/Values.mjs';
import { SnapshotFlags } from './SnapshotFlags.mjs';

// The materials snapshots give geometries ("geometries": {id: {"m": material key}}). Their programs are
// requested with the scene's, for each part that may wear them, so switching compiles nothing. The choice is
// kept by geometry id, so parts made again for a restored context wear it too.
export class SnapshotMaterials {
  constructor(model) {
    this.model = model;
    this.keys = new Map();
    this.chosen = new Map();
    for (const snapshot of Array.isArray(model.description.snapshots) ? model.description.snapshots : []) {
      if (!isObject(snapshot) || !(snapshot.flags & SnapshotFlags.MATERIALS) || !isObject(snapshot.geometries)) continue;
      for (const [id, state] of Object.entries(snapshot.geometries)) {
        const key = isObject(state) ? keyText(state.m) : null;
        if (!key || !model.materials.has(key)) continue;
        if (!this.keys.has(id)) this.keys.set(id, new Set());
        this.keys.get(id).add(key);
      }
    }
  }

  // The material a snapshot gives the geometry, or null.
  materialOf(snapshot, id) {
    const key = isObject(snapshot.geometries?.[id]) ? keyText(snapshot.geometries[id].m) : null;
    return key !== null && this.keys.get(id)?.has(key) ? key : null;
  }

  // Renderer hook while requesting programs: every material the part may wear, with its layers' programs
  // (request(layer) gives one), and the one chosen so far.
  request(drawable, request) {
    const own = { material: drawable.material, layers: drawable.layers };
    drawable.variants = new Map([[own.material.key, own]]);
    for (const key of this.keys.get(keyText(drawable.geometry)) ?? []) {
      const material = this.model.materials.get(key);
      if (!drawable.variants.has(key))
        drawable.variants.set(key, { material, layers: material.layers.map((layer) => ({ layer, program: request(layer) })) });
    }
    const chosen = this.chosen.get(keyText(drawable.geometry));
    if (chosen) Object.assign(drawable, drawable.variants.get(chosen) ?? own);
  }

  // The geometry's parts wear the material from now on.
  choose(drawables, id, key) {
    this.chosen.set(id, key);
    for (const drawable of drawables) {
      const variant = keyText(drawable.geometry) === id ? drawable.variants?.get(key) : null;
      if (variant) Object.assign(drawable, variant);
    }
  }
}
