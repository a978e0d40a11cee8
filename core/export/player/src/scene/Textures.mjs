import { DataError, described } from '../load/DataError.mjs';
import { LoadBudget } from '../load/LoadBudget.mjs';
import { pictureFromData, pictureFromText } from '../decode/Picture.mjs';
import { isObject, keyOf, listOf } from './Values.mjs';

// The "textures" list: raw blocks (8-bit, or float where RGB is stored as RGBE), cube maps of six faces, and
// encoded pictures whose block holds only a thumbnail.

export const GL_FORMAT = Object.freeze({ ALPHA: 6406, RGB: 6407, RGBA: 6408, LUMINANCE: 6409, LUMINANCE_ALPHA: 6410 });
export const GL_TYPE = Object.freeze({ UNSIGNED_BYTE: 5121, FLOAT: 5126 });
const CHANNELS = { 6406: 1, 6407: 3, 6408: 4, 6409: 1, 6410: 2 };
// Past this a texture is no texture any GPU takes; its block is never asked for.
const MAX_SIDE = 16384;
// The bytes every texture's blocks inflate to, all faces and merged files' textures together, counted before any
// is read. The exporter writes raw texels for float pictures, cube maps and the thumbnails of encoded pictures, and
// no more of them for one scene than its largest picture takes (WebRawTexelMaximumBytes in
// core/export/web/WebTexturePixels.h): a listed float RGBA picture of 8192 a side (WebWhiteListedTextureLimit;
// MAX_TEXTURE_SIZE is 8192 or 16384 on most GPUs) at 16 bytes a texel, 1 GiB. A 2048 picture, the exporter's
// default side, takes a sixty-fourth.
export const TEXEL_BUDGET = 8192 * 8192 * 16;

// Bytes one texel of the block takes: float RGB travels as RGBE.
export function bytesPerTexel(format, type) {
  if (type === GL_TYPE.FLOAT) return format === GL_FORMAT.RGB ? 4 : 4 * CHANNELS[format];
  return CHANNELS[format];
}

export function readTexture(map) {
  if (!isObject(map)) throw new DataError('a texture is not an object');
  const id = keyOf(map, 'id');
  const { w, h, f, t } = map;
  if (id === null) throw new DataError('a texture has no id');
  // A number first: looking up anything else in CHANNELS would turn it into text.
  if (typeof f !== 'number' || !Object.hasOwn(CHANNELS, f)) throw new DataError(`a texture's format (${described(f)}) is unknown`);
  if (t !== GL_TYPE.UNSIGNED_BYTE && t !== GL_TYPE.FLOAT) throw new DataError(`a texture's type (${described(t)}) is unknown`);
  for (const side of [w, h]) {
    if (!Number.isSafeInteger(side) || side < 1 || side > MAX_SIDE)
      throw new DataError(`a texture of ${described(w)} × ${described(h)} texels is none a GPU takes`);
  }
  const cube = Array.isArray(map.data);
  const faces = cube ? map.data : [map.data];
  if (cube && faces.length !== 6) throw new DataError(`a cube map has ${faces.length} faces`);
  if (!faces.every((offset) => Number.isSafeInteger(offset) && offset >= 0))
    throw new DataError('a texture has no block offset');
  const idata = Object.hasOwn(map, 'idata') ? map.idata : null;
  return { id, width: w, height: h, format: f, type: t, cube, faces, idata, size: w * h * bytesPerTexel(f, t) };
}

export function readTextures(description, budget = new LoadBudget()) {
  const textures = new Map();
  for (const map of listOf(description, 'textures')) {
    const texture = readTexture(map);
    budget.spend('texel bytes', texture.faces.length * texture.size, TEXEL_BUDGET);
    textures.set(texture.id, texture);
  }
  return textures;
}

// Each face's block, exactly the size its key gives, one face at a time: a cube map's faces never inflate at once.
export async function readTexturePixels(texture, blocks) {
  const faces = [];
  for (const offset of texture.faces) faces.push(await blocks.read(offset, texture.size));
  return faces;
}

// The encoded picture's bytes and MIME type: the data part's own bytes, or the image text's slice.
export function encodedPicture(texture, blocks, imageText) {
  if (!texture.idata) return null;
  return typeof imageText === 'string' && imageText.length > 0
    ? pictureFromText(texture.idata, imageText)
    : pictureFromData(texture.idata, blocks.data);
}

// Decoded off the main thread where the browser offers it; an image element otherwise.
export async function decodePicture({ bytes, mime }, environment = globalThis) {
  const blob = new environment.Blob([bytes], { type: mime });
  if (typeof environment.createImageBitmap === 'function') {
    try {
      return await environment.createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    } catch (error) {
      throw new DataError(`a picture could not be decoded: ${error.message}`);
    }
  }
  const url = environment.URL.createObjectURL(blob);
  try {
    const image = new environment.Image();
    image.src = url;
    await image.decode();
    return image;
  } catch (error) {
    throw new DataError(`a picture could not be decoded: ${error.message}`);
  } finally {
    environment.URL.revokeObjectURL(url);
  }
}
