import { DataError } from '../load/DataError.mjs';
import { isObject, keyOf, numberOf, numbersOf } from './Values.mjs';

// The scene-wide objects: environment, background, floor, ground shadow, glow and lightmap.

export const BackgroundMode = Object.freeze({
  ENVIRONMENT: 0, TRANSPARENT: 1, PLAIN: 2, SPHERICAL: 3, RADIAL: 4, VERTICAL: 5, HORIZONTAL: 6,
});

function object(description, key) {
  if (!Object.hasOwn(description, key)) return null;
  if (!isObject(description[key])) throw new DataError(`"${key}" is not an object`);
  return description[key];
}

export function readEnvironment(map) {
  return {
    color: numbersOf(map, 'color', 3, [1, 1, 1]),
    texture: keyOf(map, 'texture'),
    irradiance: keyOf(map, 'diffuseTexture'),
  };
}

export function readBackground(map) {
  const mode = numberOf(map, 'mode', BackgroundMode.PLAIN);
  const defs = numberOf(map, 'defs', 0);
  if (!Number.isSafeInteger(defs) || defs < 0 || defs > 63) throw new DataError('the background "defs" is no mask');
  const dome = isObject(map?.data) ? map.data : null;
  return {
    mode,
    defs,
    color: numbersOf(map, 'color', 4, [1, 1, 1, 1]),
    color2: numbersOf(map, 'color2', 3, [0, 0, 0]),
    texture: keyOf(map, 'texture'),
    wrap: numbersOf(map, 'textureWM', 2, [0x812f, 0x812f]),
    filter: numberOf(map, 'textureF', 1),
    dome,
    scale: numberOf(map, 'scale', 0),
  };
}

export function readSceneSettings(description) {
  const floor = object(description, 'floor');
  const shadow = object(description, 'shadow');
  const glow = object(description, 'glow');
  const lightmap = object(description, 'lightmap');
  return {
    environment: readEnvironment(object(description, 'environment') ?? {}),
    background: readBackground(object(description, 'background') ?? {}),
    floor: floor ? { material: keyOf(floor, 'material'), obstacle: numberOf(floor, 'obstacle', 0) !== 0 } : null,
    shadow: shadow ? { mapping: numbersOf(shadow, 'm', 4, [0, 0, 0, 0]), texture: keyOf(shadow, 'texture') } : null,
    glow: glow ? { level: numberOf(glow, 'level', 1), threshold: numberOf(glow, 'threshold', 1) } : null,
    lightmap: lightmap ? { texture: keyOf(lightmap, 'texture') } : null,
    noiseTexture: keyOf(description, 'noiseTexture'),
    viewportMode: numberOf(description, 'viewportMode', 0),
  };
}
