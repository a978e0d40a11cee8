// What a snapshot sets: the bits of its "flags".
export const SnapshotFlags = Object.freeze({
  BUTTON: 1, CAMERA: 2, TRANSFORMS: 4, VISIBILITY: 8, MATERIALS: 16, LIGHTMAP: 64, ENVIRONMENT: 128, BACKGROUND: 256,
});
