import { defineLines } from '../gl/Defines.mjs';
import { ProgramCache } from '../gl/ProgramCache.mjs';
import { fragmentHasHighPrecision, shaderSources } from '../gl/ShaderSource.mjs';

// The scene's programs from the six sources its data carries. Every program is requested while loading; drawing
// only looks them up, and a key never requested draws nothing.

export const ShaderIndex = Object.freeze({ BACKGROUND: 0, MATERIAL: 1, BLEND: 2 });
export const Bit = Object.freeze({ EMULATE_HDR: 22, HIGHLIGHTING: 23, LIGHTMAP: 25, ENVIRONMENT_CROSSFADE: 38, SKINNING: 40 });
export const BLEND_PROGRAMS = Object.freeze({
  copy: '',
  clip: '#define CLIP\n',
  blurLevel: '#define BLUR\n#define LEVEL\n',
  blurThreshold: '#define BLUR\n#define THRESHOLD\n',
  glow: '#define GLOW\n',
});

const SAMPLER_TYPES = new Set([0x8b5e, 0x8b60]); // SAMPLER_2D, SAMPLER_CUBE

export class ScenePrograms {
  // sources: [[vertex, fragment] of background, material, blend].
  constructor(gl, sources) {
    this.gl = gl;
    this.sources = sources;
    this.cache = new ProgramCache(gl);
    this.highPrecision = fragmentHasHighPrecision(gl);
    this.requested = new Map();
  }

  #request(kind, defines, label) {
    const key = `${kind}:${defines}`;
    let handle = this.requested.get(key);
    if (!handle) {
      const [vertex, fragment] = this.sources[kind];
      const texts = shaderSources(vertex, fragment, defines, kind !== ShaderIndex.MATERIAL || this.highPrecision);
      handle = this.cache.request(texts.vertex, texts.fragment, label);
      this.requested.set(key, handle);
    }
    return handle;
  }

  background(defs, extraBits = []) {
    return this.#request(ShaderIndex.BACKGROUND, defineLines(defs, extraBits), `background ${defs}`);
  }

  material(defs, extraBits = []) {
    return this.#request(ShaderIndex.MATERIAL, defineLines(defs, extraBits), `material ${defs} ${extraBits}`);
  }

  blend(name) {
    return this.#request(ShaderIndex.BLEND, BLEND_PROGRAMS[name], name);
  }

  settle() {
    return this.cache.settle();
  }

  uniform(handle, name) {
    return this.cache.uniform(handle, name);
  }

  attribute(handle, name) {
    return this.cache.attribute(handle, name);
  }

  // The program's sampler uniforms by name, read once; samplers left unbound get a stand-in texture.
  samplers(handle) {
    if (!handle.samplers) {
      const gl = this.gl;
      const count = gl.getProgramParameter(handle.program, gl.ACTIVE_UNIFORMS) ?? 0;
      handle.samplers = [];
      for (let index = 0; index < count; ++index) {
        const info = gl.getActiveUniform(handle.program, index);
        if (info && SAMPLER_TYPES.has(info.type)) handle.samplers.push({ name: info.name, cube: info.type === 0x8b60 });
      }
    }
    return handle.samplers;
  }
}
