import { DataError } from '../load/DataError.mjs';
import { decodeText } from '../decode/Text.mjs';
import { isObject, keyOf, listOf, numberOf, numbersOf } from './Values.mjs';

// Material and layer definitions of "materialsDict". Layers arrive last to first, the order they are drawn in.

const WHITE = [1, 1, 1, 1];
export const Filter = Object.freeze({ NEAREST: 0, LINEAR: 1, MIPMAPS: 2 });
const WRAPS = new Set([0x2901, 0x812f, 0x8370]);
// Texture slot prefixes and the sampler each binds.
export const SLOTS = Object.freeze({ m: 'uMT', ec: 'uET', dc: 'uDT', rc: 'uRT', tc: 'uTT', ro: 'uRoT', nm: 'uNmT', a: 'uAT', aa: 'uAAT', th: 'uThT' });

function readSlot(map, prefix) {
  const texture = keyOf(map, `${prefix}T`);
  if (texture === null) return null;
  const matrix = numbersOf(map, `${prefix}TM`, 6, [1, 0, 0, 0, -1, 1]);
  const wrap = numbersOf(map, `${prefix}WM`, 2, [0x2901, 0x2901]);
  if (!wrap.every((mode) => WRAPS.has(mode))) throw new DataError(`"${prefix}WM" holds an unknown wrap`);
  const filter = numberOf(map, `${prefix}F`, Filter.MIPMAPS);
  if (!Object.values(Filter).includes(filter)) throw new DataError(`"${prefix}F" is not a filter`);
  return { texture, matrix, wrap, filter };
}

export function readLayer(map) {
  if (!isObject(map)) throw new DataError('a layer is not an object');
  const defs = numberOf(map, 'defs', 0);
  if (!Number.isSafeInteger(defs) || defs < 0) throw new DataError('a layer\'s "defs" is not a mask');
  const slots = {};
  for (const prefix of Object.keys(SLOTS)) {
    const slot = readSlot(map, prefix);
    if (slot) slots[prefix] = slot;
  }
  return {
    name: typeof map.name === 'string' ? decodeText(map.name) : '',
    defs,
    opacity: numberOf(map, 'o', 1),
    diffuse: numbersOf(map, 'dc', 4, WHITE),
    reflection: numbersOf(map, 'rc', 4, WHITE),
    emissive: numbersOf(map, 'ec', 4, null),
    transmission: numbersOf(map, 'tc', 4, [1, 1, 1, 1]),
    roughness: numberOf(map, 'ro', 0),
    anisotropy: numberOf(map, 'a', 0),
    anisotropyAngle: numberOf(map, 'aa', 0),
    bump: numberOf(map, 'bl', 0),
    eta: numbersOf(map, 'eta', 2, [1, 0]),
    reflectance: keyOf(map, 'frT'),
    slots,
  };
}

export function readMaterial(map) {
  if (!isObject(map)) throw new DataError('a material is not an object');
  const flags = numberOf(map, 'flags', 0);
  return {
    flags,
    doubleSided: (flags & 1) !== 0,
    transparent: (flags & 2) !== 0,
    // See-through with a refracting or tinting layer: it reads what lies behind it.
    refracts: (flags & 8) !== 0,
    tangentUvSet: (flags >> 4) & 1,
    layers: listOf(map, 'layers').map(readLayer),
  };
}

// key → material.
export function readMaterials(description) {
  const dictionary = description.materialsDict ?? {};
  if (!isObject(dictionary)) throw new DataError('"materialsDict" is not an object');
  const materials = new Map();
  for (const [key, map] of Object.entries(dictionary)) materials.set(key, { key, ...readMaterial(map) });
  return materials;
}
