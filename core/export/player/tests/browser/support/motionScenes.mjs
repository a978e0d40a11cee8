// The scenes of the snapshot and animation checks, made from the exporter's fixtures: each takes (description,
// addBlock) and edits the description in place, like those of sceneChanges.mjs.
import { emissiveCube, greyLitCube } from './sceneChanges.mjs';

export const CUBE_COLOR = [255, 128, 0, 255];
export const BACKGROUND_COLOR = [0, 0, 0, 255];
export const ESCAPED_NAME = 'A &amp; B &lt;i&gt;x&lt;/i&gt;';
export const DECODED_NAME = 'A & B <i>x</i>';

function snapshot(name, flags, extra = {}) {
  return { name, flags, metadata: {}, crossfadeDuration: 0, crossfadeExp: 1, duration: 0, nodes: {}, geometries: {}, ...extra };
}

// The emissive cube "B" with four snapshots: 0 hides B over 1 s (exponent 1), 1 shows it again and after a
// second's duration goes on to 0, 2 is not offered as a button, 3 has a name with markup in it.
export function snapshotCube(description) {
  emissiveCube(description);
  const cube = description.root.children[0];
  cube.name = 'B';
  const hidden = { [cube.id]: { f: 0, p: [0, 0, 0], r: [0, 0, 0], s: [1, 1, 1] } };
  const shown = { [cube.id]: { f: 1, p: [0, 0, 0], r: [0, 0, 0], s: [1, 1, 1] } };
  description.snapshots = [
    snapshot('Hide B', 1 | 8, { crossfadeDuration: 1, nodes: hidden }),
    snapshot('Show B', 1 | 8, { crossfadeDuration: 0.5, duration: 1, next: 0, nodes: shown }),
    snapshot('No button', 8, { nodes: shown }),
    snapshot(ESCAPED_NAME, 1 | 2, { camera: description.camera }),
  ];
}

// The same, starting with snapshot 0 one second after loading.
export function startSnapshotCube(description) {
  snapshotCube(description);
  description.startSnapshot = 0;
  description.snapshotDelay = 1;
}

// The emissive cube moved 20 along x and back within one second (24 frames at 24 per second), starting half a
// second after loading.
export function movingCube({ loop }) {
  return (description) => {
    emissiveCube(description);
    description.animations = [{ name: 'Away and back', start: 0, end: 24, fps: 24, controlsCamera: false }];
    description.startAnimations = [{ index: 0, delay: 0.5, fadeInTime: 0, loop, invert: false }];
    description.root.children[0].anims = {
      0: [{ type: 'translate', timeSamples: [0, 12, 24], values: [0, 0, 0, 20, 0, 0, 0, 0, 0] }],
    };
  };
}

// The skinned arm bending over one second from loading; its camera looks at the arm's middle.
export function bendingArm(description) {
  description.background = { mode: 2, defs: 0, color: [0.2, 0.2, 0.3, 1] };
  description.camera.target = [1, 0, 0];
  description.camera.dist = 6;
  description.camera.rotation = [0, 80, 270];
  const skeleton = description.root.children[0].skeleton;
  for (const animation of skeleton.anims) {
    for (const key of ['tts', 'rts', 'sts']) animation[key] = animation[key].map((time) => time * 12);
  }
  description.animations = [{ name: 'Bend', start: 0, end: 24, fps: 24, controlsCamera: false }];
  description.startAnimations = [{ index: 0, delay: 0, fadeInTime: 0, loop: false, invert: false }];
}

// The box of the wide skeleton bound to it by joint bytes of 44 and weights of 1.
export function wideSkeletonBox(description, addBlock) {
  const part = description.root.children[0].geometries[0].data;
  const vertices = 24;
  const joints = Buffer.alloc(vertices * 4);
  const weights = Buffer.alloc(vertices * 16);
  for (let vertex = 0; vertex < vertices; ++vertex) {
    joints[vertex * 4] = 44;
    weights.writeFloatLE(1, vertex * 16);
  }
  Object.assign(part, {
    skelId: description.root.children[0].skeleton.id,
    gbt: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
    jointIndices: addBlock(joints),
    jointWeights: addBlock(weights),
  });
}

export const BLUE = [0, 0, 255, 255];

// The emissive cube with a blue twin of its material that the snapshot "Blue" gives it over one second.
export function materialSnapshotCube(description) {
  emissiveCube(description);
  const geometry = description.root.children[0].geometries[0];
  const blue = structuredClone(description.materialsDict[geometry.material]);
  blue.layers[0].ec = [0, 0, 1, 1];
  description.materialsDict.blue = blue;
  description.snapshots = [
    snapshot('Blue', 1 | 16, { crossfadeDuration: 1, geometries: { [geometry.id]: { m: 'blue' } } }),
  ];
}

// The grey-lit cube on black with the snapshot "Dark": over one second the environment's irradiance goes to a
// black cube map of its own and the background to blue.
export function blendedSettingsCube(description, addBlock) {
  greyLitCube(description, addBlock);
  const irradiance = description.textures.find((texture) => texture.id === description.environment.diffuseTexture);
  const dark = { ...structuredClone(irradiance), id: 'dark' };
  dark.data = new Array(6).fill(addBlock(Buffer.alloc(irradiance.w * irradiance.h * 3, 0)));
  description.textures.push(dark);
  const environment = { ...structuredClone(description.environment), diffuseTexture: 'dark' };
  const background = { ...description.background, color: [0, 0, 1, 1] };
  description.snapshots = [snapshot('Dark', 1 | 128 | 256, { crossfadeDuration: 1, environment, background })];
}
