import { decodeRgbe, floatTextureToBytes } from '../decode/Rgbe.mjs';
import { GL_FORMAT, GL_TYPE } from '../scene/Textures.mjs';
import { Filter } from '../scene/Materials.mjs';

// The scene's textures on the GPU, by texture key. Nothing is ever left incomplete: a texture is bound only
// once its level 0 exists, and its filter never asks for mipmaps it lacks.

const CUBE_FACES = 6;

function isPowerOfTwo(value) {
  return value > 0 && (value & (value - 1)) === 0;
}

export class GpuTextures {
  constructor(gl, capabilities) {
    this.gl = gl;
    this.capabilities = capabilities;
    this.entries = new Map();
    this.white = this.#solid(gl.TEXTURE_2D, [255, 255, 255, 255]);
    this.blackCube = this.#solid(gl.TEXTURE_CUBE_MAP, [0, 0, 0, 255]);
  }

  #solid(target, rgba) {
    const gl = this.gl;
    const texture = gl.createTexture();
    gl.bindTexture(target, texture);
    const pixel = new Uint8Array(rgba);
    const faces = target === gl.TEXTURE_CUBE_MAP ? CUBE_FACES : 1;
    for (let face = 0; face < faces; ++face) {
      const image = faces === 1 ? target : gl.TEXTURE_CUBE_MAP_POSITIVE_X + face;
      gl.texImage2D(image, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    }
    gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(target, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.bindTexture(target, null);
    return { texture, target, mipmaps: false, powerOfTwo: true, rgbe: false };
  }

  #unpack() {
    const gl = this.gl;
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  }

  // The GL format, type and pixels of a block as this GPU takes them.
  #pixelsFor(texture, bytes) {
    const gl = this.gl;
    if (texture.type !== GL_TYPE.FLOAT) return { format: texture.format, type: gl.UNSIGNED_BYTE, pixels: bytes, rgbe: false };
    const rgb = texture.format === GL_FORMAT.RGB;
    if (this.capabilities.floatTextures) {
      const floats = rgb ? decodeRgbe(bytes) : new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
      return { format: texture.format, type: gl.FLOAT, pixels: floats, rgbe: false };
    }
    // Cube maps keep their range as RGBE, which the shaders decode; flat pictures are clamped to 8 bits.
    if (texture.cube && rgb) return { format: gl.RGBA, type: gl.UNSIGNED_BYTE, pixels: bytes, rgbe: true };
    return { format: texture.format, type: gl.UNSIGNED_BYTE, pixels: floatTextureToBytes(bytes, rgb), rgbe: false };
  }

  // A raw texture (a thumbnail for an encoded picture) from its decoded blocks, one a face.
  upload(texture, faceBytes) {
    const gl = this.gl;
    const size = texture.cube ? this.capabilities.maxCubeSize : this.capabilities.maxTextureSize;
    if (texture.width > size || texture.height > size) {
      console.warn(`Mivo: a texture of ${texture.width} × ${texture.height} is larger than the GPU allows`);
      return null;
    }
    const target = texture.cube ? gl.TEXTURE_CUBE_MAP : gl.TEXTURE_2D;
    const handle = gl.createTexture();
    gl.bindTexture(target, handle);
    this.#unpack();
    let rgbe = false;
    faceBytes.forEach((bytes, face) => {
      const image = texture.cube ? gl.TEXTURE_CUBE_MAP_POSITIVE_X + face : gl.TEXTURE_2D;
      const { format, type, pixels, rgbe: isRgbe } = this.#pixelsFor(texture, bytes);
      rgbe = isRgbe;
      gl.texImage2D(image, 0, format, texture.width, texture.height, 0, format, type, pixels);
    });
    const float = texture.type === GL_TYPE.FLOAT && this.capabilities.floatTextures;
    const entry = this.#finish(target, handle, texture.width, texture.height, !float);
    entry.rgbe = rgbe;
    this.#store(texture.id, entry);
    return entry;
  }

  // The decoded picture of an encoded texture replaces its thumbnail.
  uploadPicture(texture, picture) {
    const gl = this.gl;
    const handle = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, handle);
    this.#unpack();
    const format = texture.format === GL_FORMAT.RGB || texture.format === GL_FORMAT.RGBA ? texture.format : gl.RGBA;
    gl.texImage2D(gl.TEXTURE_2D, 0, format, format, gl.UNSIGNED_BYTE, picture);
    const entry = this.#finish(gl.TEXTURE_2D, handle, picture.width, picture.height, true);
    this.#store(texture.id, entry);
    return entry;
  }

  // Mipmaps for 8-bit flat textures of power-of-two sizes; cube maps and floats filter linearly.
  #finish(target, handle, width, height, eightBit) {
    const gl = this.gl;
    const powerOfTwo = isPowerOfTwo(width) && isPowerOfTwo(height);
    const mipmaps = eightBit && powerOfTwo && target === gl.TEXTURE_2D;
    if (mipmaps) gl.generateMipmap(target);
    gl.texParameteri(target, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(target, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(target, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(target, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.bindTexture(target, null);
    return { texture: handle, target, mipmaps, powerOfTwo, rgbe: false, width, height };
  }

  #store(id, entry) {
    const old = this.entries.get(id);
    if (old) this.gl.deleteTexture(old.texture);
    this.entries.set(id, entry);
  }

  get(id) {
    return id === null || id === undefined ? null : (this.entries.get(id) ?? null);
  }

  // Binds the entry to the unit with the slot's sampling (a slot may wrap or filter what another slot shares).
  bind(unit, entry, sampling = null) {
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(entry.target, entry.texture);
    if (!sampling) return;
    const { wrap, filter } = sampling;
    const repeatable = entry.powerOfTwo;
    const [s, t] = wrap.map((mode) => (repeatable ? mode : gl.CLAMP_TO_EDGE));
    gl.texParameteri(entry.target, gl.TEXTURE_WRAP_S, s);
    gl.texParameteri(entry.target, gl.TEXTURE_WRAP_T, t);
    const linear = filter !== Filter.NEAREST;
    const minify = filter === Filter.MIPMAPS && entry.mipmaps ? gl.LINEAR_MIPMAP_LINEAR : linear ? gl.LINEAR : gl.NEAREST;
    gl.texParameteri(entry.target, gl.TEXTURE_MIN_FILTER, minify);
    gl.texParameteri(entry.target, gl.TEXTURE_MAG_FILTER, linear ? gl.LINEAR : gl.NEAREST);
  }
}
