import { DataError } from '../load/DataError.mjs';

// Checked reads of description values: a wrong type is a data error, a missing key its default.

export function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function numberOf(map, key, fallback) {
  if (!isObject(map) || !Object.hasOwn(map, key)) return fallback;
  const value = map[key];
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new DataError(`"${key}" is not a number`);
  return value;
}

// A list of `size` finite numbers, or the fallback when the key is missing.
export function numbersOf(map, key, size, fallback) {
  if (!isObject(map) || !Object.hasOwn(map, key)) return fallback;
  const value = map[key];
  if (!Array.isArray(value) || value.length !== size || !value.every((v) => typeof v === 'number' && Number.isFinite(v)))
    throw new DataError(`"${key}" is not ${size} numbers`);
  return value.slice();
}

// A key as the description writes it, a text or a number, as text; null for anything else.
export function keyText(value) {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : null;
}

export function keyOf(map, key) {
  if (!isObject(map) || !Object.hasOwn(map, key)) return null;
  const text = keyText(map[key]);
  if (text === null) throw new DataError(`"${key}" is not a key`);
  return text;
}

// A data-part offset.
export function offsetOf(map, key) {
  const value = map?.[key];
  if (!Number.isSafeInteger(value) || value < 0) throw new DataError(`"${key}" is not an offset`);
  return value;
}

export function listOf(map, key) {
  if (!isObject(map) || !Object.hasOwn(map, key)) return [];
  if (!Array.isArray(map[key])) throw new DataError(`"${key}" is not a list`);
  return map[key];
}
