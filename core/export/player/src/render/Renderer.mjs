import { cameraEye, cameraProjectionMatrix, cameraViewMatrix, cameraWorldMatrix } from '../camera/CameraState.mjs';
import { Box3 } from '../math/Box3.mjs';
import { Mat3 } from '../math/Mat3.mjs';
import { Mat4 } from '../math/Mat4.mjs';
import { Vec3 } from '../math/Vec3.mjs';
import { BackgroundMode } from '../scene/SceneSettings.mjs';
import { SLOTS } from '../scene/Materials.mjs';
import { readCapabilities } from './Capabilities.mjs';
import { GlowChain } from './GlowChain.mjs';
import { GpuTextures } from './GpuTextures.mjs';
import { createMesh, pointAttributes } from './GpuMeshes.mjs';
import { Bit, ScenePrograms } from './Programs.mjs';
import { RenderTarget } from './RenderTargets.mjs';

// Draws a loaded scene model as the viewport does: the background, each material's layers, the floor with its
// ground shadow, the glow, and 16 jittered frames accumulated while the view holds still.

export const ACCUMULATED_FRAMES = 16;
const JITTER = [0.375, 0.625, 0.125, 0.875];
// The full-screen quad at the far plane, with the normal the floor reads as its coordinate; a triangle fan.
const QUAD = new Float32Array([
  -1, 1, 1, 0, 0, -1, 1, 1, 1, 0, 0, -1, 1, -1, 1, 0, 0, -1, -1, -1, 1, 0, 0, -1,
]);
// The camera mirrored in the floor plane z = 0.
const FLOOR_MIRROR = new Mat4([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1]);
const SPECULAR_MATERIAL = 4;
// The order layer textures take units in, after the two environment cube maps.
const SLOT_ORDER = ['m', 'ec', 'dc', 'rc', 'tc', 'ro', 'nm', 'a', 'aa'];

// The sub-pixel offset of frame c in a 4 × 4 grid. Under an orthographic projection the offset moves the
// translation, so distant geometry shifts by the same amount as near geometry.
export function jitterProjection(projection, frame, width, height) {
  const jittered = projection.clone();
  const e = jittered.elements;
  const dx = (2 * JITTER[frame & 3] - 1) / width;
  const dy = (2 * JITTER[(frame >> 2) & 3] - 1) / height;
  const orthographic = e[15] === 1;
  e[orthographic ? 12 : 8] += dx;
  e[orthographic ? 13 : 9] += dy;
  return jittered;
}

// The rows projecting a direction into [0, 1] screen coordinates (floor reflection and refraction lookups).
function projectionRows(projection, view, mirrored) {
  const rotation = view.clone();
  rotation.elements[12] = rotation.elements[13] = rotation.elements[14] = 0;
  const m = projection.clone().multiply(rotation).elements;
  const row = (r) => [m[r], m[4 + r], m[8 + r], m[12 + r]];
  const [r0, r1, r3] = [row(0), row(1), row(3)];
  const rows = [
    r0.map((v, i) => (i < 3 ? 0.5 * (v + r3[i]) : v)),
    r1.map((v, i) => (i < 3 ? 0.5 * (v + r3[i]) : v)),
    r3.slice(),
  ];
  if (mirrored) for (const values of rows) values[2] = -values[2];
  return new Float32Array(rows.flat());
}

// Whether any of the node's box lies inside the view volume: not all eight corners beyond one clip plane.
export function boxVisible(viewProjection, node) {
  const box = node.box;
  if (!box) return true;
  const m = viewProjection.clone().multiply(node.world).elements;
  const outside = new Array(6).fill(0);
  for (let corner = 0; corner < 8; ++corner) {
    const p = [box[corner & 1 ? 3 : 0], box[corner & 2 ? 4 : 1], box[corner & 4 ? 5 : 2]];
    const clip = [0, 1, 2, 3].map((row) => m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row]);
    for (let axis = 0; axis < 3; ++axis) {
      if (clip[axis] < -clip[3]) outside[2 * axis] += 1;
      if (clip[axis] > clip[3]) outside[2 * axis + 1] += 1;
    }
  }
  return outside.every((count) => count < 8);
}

function partBox(positions) {
  const box = new Box3();
  const point = new Vec3();
  for (let i = 0; i + 2 < positions.length; i += 3) box.expandByPoint(point.set(positions[i], positions[i + 1], positions[i + 2]));
  return box;
}

export class SceneRenderer {
  constructor(gl) {
    this.gl = gl;
    this.frame = 0;
    this.signature = '';
    this.stale = false;
    this.drawables = [];
    this.dome = null;
  }

  // Everything that lives in the context; called when loading and again after a restored context.
  createContextObjects(model) {
    const gl = this.gl;
    this.model = model;
    this.stale = false;
    this.capabilities = readCapabilities(gl);
    this.textures = new GpuTextures(gl, this.capabilities);
    this.programs = new ScenePrograms(gl, model.shaderTexts);
    this.quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.bufferData(gl.ARRAY_BUFFER, QUAD, gl.STATIC_DRAW);
    // As the viewport: the frame, its reflection and refraction copies keep values above 1; the running mean
    // is clamped.
    this.sceneTarget = new RenderTarget(gl, true, gl.NEAREST, true);
    this.accumulation = new RenderTarget(gl, false);
    this.reflection = new RenderTarget(gl, false, gl.LINEAR, true);
    this.refraction = new RenderTarget(gl, false, gl.LINEAR, true);
    this.refractionCopy = null;
    this.glow = new GlowChain(gl);
    this.drawables = [];
    this.dome = null;
    this.reset();
  }

  reset() {
    this.frame = 0;
    this.signature = '';
  }

  uploadTexture(texture, faceBytes) {
    return this.textures.upload(texture, faceBytes);
  }

  uploadPicture(texture, picture) {
    this.textures.uploadPicture(texture, picture);
  }

  // A node's geometry part on the GPU: its mesh and the programs of its material's layers.
  addPart(node, material, part, geometry = null) {
    if (!material) return;
    const mesh = createMesh(this.gl, part, material.tangentUvSet);
    const lightmapped = part.texCoords[3] !== null && this.lightmapTexture !== null;
    // The decoded arrays stay for picking, a skinned part's in its bind pose.
    const shape = { positions: part.positions, indices: part.indices, box: partBox(part.positions) };
    this.drawables.push({ node, material, mesh, lightmapped, skin: part.skin, geometry, shape });
  }

  setDome(part) {
    this.dome = createMesh(this.gl, part, 0);
  }

  // Extra bits the player adds to a layer's mask.
  #extraBits(model, lightmapped, drawable) {
    const bits = [...(model.animator?.extraBits(drawable) ?? []), ...(model.sceneBlend?.extraBits() ?? [])];
    if (this.textures.get(model.settings.environment.texture)?.rgbe) bits.push(Bit.EMULATE_HDR);
    if (lightmapped) bits.push(Bit.LIGHTMAP);
    return bits;
  }

  get lightmapTexture() {
    return this.model?.settings.lightmap?.texture ?? null;
  }

  // Requests every program the scene will draw with; resolves once all are built or failed.
  requestPrograms(model) {
    this.model = model;
    const programs = this.programs;
    const background = model.settings.background;
    this.backgroundProgram = background.mode === BackgroundMode.TRANSPARENT ? null
      : programs.background(background.defs, this.#backgroundBits(model));
    // Backgrounds snapshots change to.
    for (const other of model.sceneBlend?.backgrounds ?? []) programs.background(other.defs, this.#backgroundBits(model, other));
    for (const name of ['clip', 'copy']) programs.blend(name);
    if (model.settings.glow) for (const name of ['blurLevel', 'blurThreshold', 'glow']) programs.blend(name);
    const floor = model.settings.floor ? model.materials.get(model.settings.floor.material) : null;
    this.floorPrograms = floor ? floor.layers.map((layer) => ({ layer, program: programs.material(layer.defs) })) : [];
    for (const drawable of this.drawables) {
      const extra = this.#extraBits(model, drawable.lightmapped, drawable);
      drawable.layers = drawable.material.layers.map((layer) => ({ layer, program: programs.material(layer.defs, extra) }));
      model.snapshotMaterials?.request(drawable, (layer) => programs.material(layer.defs, extra));
    }
    return programs.settle();
  }

  #backgroundBits(model, background = model.settings.background) {
    return (background.defs & 1) && this.textures.get(background.texture)?.rgbe ? [Bit.EMULATE_HDR] : [];
  }

  // Draws one frame of the accumulation at width × height device pixels; the glow blurs at the logical size
  // (device pixels / ratio). Returns whether more frames are wanted.
  draw(model, width, height, ratio = 1) {
    const gl = this.gl;
    const state = model.camera;
    const aspect = width / height;
    const projection = cameraProjectionMatrix(state, aspect, model.settings.viewportMode);
    const view = cameraViewMatrix(state);
    const signature = `${width}x${height}:${projection.elements.join()}:${view.elements.join()}`;
    if (signature !== this.signature) {
      this.signature = signature;
      this.frame = 0;
    }
    if (this.frame >= ACCUMULATED_FRAMES) return false;
    const accumulate = this.sceneTarget.ensure(width, height) && this.accumulation.ensure(width, height);
    const frame = this.frame;
    const jittered = accumulate ? jitterProjection(projection, frame, width, height) : projection;
    const eye = cameraEye(state);
    const render = {
      view,
      projection: jittered,
      viewProjection: jittered.clone().multiply(view),
      eye: [eye.x, eye.y, eye.z],
      frame,
      far: state.farZ,
      near: state.nearZ,
      width,
      height,
      target: accumulate ? this.sceneTarget : null,
    };
    if (accumulate && this.#reflects(model, render)) this.#reflectionPass(model, render, state);
    if (accumulate) {
      this.sceneTarget.bind();
    } else {
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, width, height);
    }
    gl.clearColor(0, 0, 0, 0);
    gl.depthMask(true);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    this.#drawBackground(model, render);
    this.#drawScene(model, render);
    if (!accumulate) {
      this.annotations?.drawFront(this, model);
      this.frame = ACCUMULATED_FRAMES;
      return false;
    }
    gl.disable(gl.DEPTH_TEST);
    const glow = model.settings.glow;
    const level = glow ? glow.level : 0;
    if (frame === 0 && level > 0) {
      gl.disable(gl.BLEND);
      const logical = [width, height].map((size) => Math.max(1, Math.round(size / ratio)));
      this.glow.run(this, this.sceneTarget.texture, ...logical, glow.threshold);
    }
    this.accumulation.bind();
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.CONSTANT_ALPHA, gl.ONE_MINUS_CONSTANT_ALPHA);
    gl.blendColor(1, 1, 1, 1 / (frame + 1));
    this.drawTexture('clip', this.sceneTarget.texture, [1, 1, 1, 1]);
    this.frame = frame + 1;

    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.viewport(0, 0, width, height);
    gl.disable(gl.BLEND);
    const k = level > 0 ? (glow.threshold - 1) * Math.min(1, level) + 1 : 1;
    this.drawTexture('clip', this.accumulation.texture, [k, k, k, 1]);
    if (level > 0 && this.glow.ready) {
      gl.enable(gl.BLEND);
      gl.blendFuncSeparate(gl.ONE, gl.ONE, gl.ZERO, gl.ONE);
      this.glow.composite(this, level);
    }
    this.annotations?.drawFront(this, model);
    gl.disable(gl.BLEND);
    return this.frame < ACCUMULATED_FRAMES;
  }

  // Copies the target being drawn for the refracting layers that follow; false when no copy could be made.
  #copyForRefraction(render) {
    const gl = this.gl;
    const target = render.target;
    if (!this.refraction.ensure(target.width, target.height)) return false;
    // The quad faces away under the scene's culling.
    gl.disable(gl.BLEND);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    this.refraction.bind();
    this.drawTexture('copy', target.texture);
    this.refractionCopy = this.refraction;
    target.bind();
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.enable(gl.DEPTH_TEST);
    gl.enable(gl.CULL_FACE);
    return true;
  }

  // The floor mirrors the scene when its material has a specular layer and the eye is above it.
  #reflects(model, render) {
    const floor = model.settings.floor ? model.materials.get(model.settings.floor.material) : null;
    return Boolean(floor && floor.flags & SPECULAR_MATERIAL && render.eye[2] > 0);
  }

  // The scene seen from the camera mirrored in the floor, copied to the reflection target the floor reads.
  #reflectionPass(model, render, state) {
    const gl = this.gl;
    const view = FLOOR_MIRROR.clone().multiply(cameraWorldMatrix(state)).invert();
    const mirrored = {
      ...render,
      view,
      viewProjection: render.projection.clone().multiply(view),
      eye: [render.eye[0], render.eye[1], -render.eye[2]],
      mirrored: true,
    };
    if (!this.reflection.ensure(render.width, render.height)) return;
    this.sceneTarget.bind();
    gl.clearColor(0, 0, 0, 0);
    gl.depthMask(true);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    this.#drawBackground(model, mirrored);
    this.#drawScene(model, mirrored);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.BLEND);
    this.reflection.bind();
    this.drawTexture('copy', this.sceneTarget.texture);
  }

  // A blend program over the full-screen quad, textures on units 0 onwards.
  drawTexture(name, texture, color = null, uniforms = {}) {
    const gl = this.gl;
    const handle = this.programs.blend(name);
    if (!handle.ready) return;
    gl.useProgram(handle.program);
    const textures = Array.isArray(texture) ? texture : [texture];
    const samplers = textures.length > 1 ? textures.map((_, index) => `uT${index + 1}`) : ['uT'];
    textures.forEach((item, unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, item);
      gl.uniform1i(this.programs.uniform(handle, samplers[unit]), unit);
    });
    if (color) gl.uniform4fv(this.programs.uniform(handle, 'uColor'), color);
    for (const [uniform, value] of Object.entries(uniforms)) {
      const location = this.programs.uniform(handle, uniform);
      if (typeof value === 'number') gl.uniform1f(location, value);
      else gl.uniform4fv(location, value);
    }
    this.#drawQuad(handle, false);
    gl.activeTexture(gl.TEXTURE0);
  }

  #drawQuad(handle, withTexCoord) {
    const gl = this.gl;
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    const position = this.programs.attribute(handle, 'aP');
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 3, gl.FLOAT, false, 24, 0);
    const texCoord = withTexCoord ? this.programs.attribute(handle, 'aTC0') : -1;
    if (texCoord >= 0) {
      gl.enableVertexAttribArray(texCoord);
      gl.vertexAttribPointer(texCoord, 2, gl.FLOAT, false, 24, 12);
    }
    gl.drawArrays(gl.TRIANGLE_FAN, 0, 4);
    gl.disableVertexAttribArray(position);
    if (texCoord >= 0) gl.disableVertexAttribArray(texCoord);
  }

  #drawBackground(model, render) {
    const gl = this.gl;
    const background = model.settings.background;
    // A snapshot may have changed the background to another requested one.
    const handle = background.mode === BackgroundMode.TRANSPARENT ? null
      : this.programs.background(background.defs, this.#backgroundBits(model));
    if (!handle?.ready) return;
    gl.disable(gl.BLEND);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    gl.useProgram(handle.program);
    const uniform = (name) => this.programs.uniform(handle, name);
    gl.uniform4fv(uniform('uColor'), background.color);
    gl.uniform3fv(uniform('uColor2'), background.color2);
    const cube = (background.defs & 1) !== 0;
    const picture = !cube && (background.defs & 2) !== 0;
    if (cube || picture) {
      const entry = this.textures.get(background.texture) ?? (cube ? this.textures.blackCube : this.textures.white);
      this.textures.bind(0, entry, picture ? { wrap: background.wrap, filter: background.filter } : null);
      gl.uniform1i(uniform('uT'), 0);
    }
    gl.uniformMatrix4fv(uniform('uIVPM'), false, render.viewProjection.clone().invert().elements);
    if (picture) gl.uniform4fv(uniform('uTT'), this.#pictureTransform(model, render, this.textures.get(background.texture)));
    if ((background.defs & 32) && this.dome) {
      const scale = render.far / 2;
      const mvp = render.viewProjection.clone().multiply(new Mat4([scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1]));
      gl.uniformMatrix4fv(uniform('uMVPM'), false, mvp.elements);
      gl.uniform1f(uniform('uEO'), background.scale);
      gl.bindBuffer(gl.ARRAY_BUFFER, this.dome.vertices);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.dome.indices);
      const position = this.programs.attribute(handle, 'aP');
      gl.enableVertexAttribArray(position);
      gl.vertexAttribPointer(position, 3, gl.FLOAT, false, 24, 0);
      gl.drawElements(gl.TRIANGLES, this.dome.count, gl.UNSIGNED_SHORT, 0);
      gl.disableVertexAttribArray(position);
    } else {
      this.#drawQuad(handle, false);
    }
    gl.enable(gl.DEPTH_TEST);
  }

  // The picture covers the camera's frame, centred and cropped on its longer side.
  #pictureTransform(model, render, entry) {
    const a = model.camera.aspect;
    const { width: W, height: H } = render;
    let [sx, sy] = H * a <= W ? [W / (H * a), 1] : [1, (H * a) / W];
    if (entry?.width && entry?.height) {
      const b = entry.height * a;
      if (b <= entry.width) sx *= b / entry.width;
      else sy *= entry.width / b;
    }
    return [sx / 2, -sy / 2, 0.5, 0.5];
  }

  #drawScene(model, render) {
    const gl = this.gl;
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.depthFunc(gl.LEQUAL);
    if (!render.mirrored) this.annotations?.drawBack(this, model, render.width, render.height);
    if (!render.mirrored && model.settings.floor && render.eye[2] > 0) this.#drawFloor(model, render);
    gl.enable(gl.DEPTH_TEST);
    gl.enable(gl.CULL_FACE);
    gl.cullFace(gl.BACK);
    const transparent = [];
    for (const drawable of this.drawables) {
      if (!drawable.node.shown || !boxVisible(render.viewProjection, drawable.node)) continue;
      // A node fading in or out blends like a see-through one.
      if (drawable.material.transparent || drawable.node.drawnOpacity < 1) transparent.push(drawable);
      else this.#drawMesh(model, render, drawable);
    }
    // By rendering priority, then far before near (the clip w of the node's origin).
    const depth = (drawable) => render.viewProjection.clone().multiply(drawable.node.world).elements[15];
    transparent.sort((a, b) => a.node.priority - b.node.priority || depth(b) - depth(a));
    let copied = false;
    for (const drawable of transparent) {
      // What lies behind a refracting surface, as drawn so far.
      if (drawable.material.refracts && render.target) copied = this.#copyForRefraction(render) || copied;
      this.#drawMesh(model, render, drawable);
    }
    if (!copied) this.refractionCopy = null;
    gl.disable(gl.CULL_FACE);
    gl.frontFace(gl.CCW);
  }

  #drawFloor(model, render) {
    const gl = this.gl;
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    const far = render.far;
    const modelMatrix = new Mat4([far, 0, 0, 0, 0, far, 0, 0, 0, 0, 0, 0, render.eye[0], render.eye[1], 0, 1]);
    for (const { layer, program } of this.floorPrograms) {
      if (!program.ready) continue;
      this.#beginLayer(model, render, program, layer, modelMatrix);
      this.#drawQuad(program, true);
      this.#endLayer();
    }
  }

  #drawMesh(model, render, drawable) {
    const gl = this.gl;
    const world = drawable.node.world;
    // As in the editor, front faces turn clockwise; a mirroring world matrix or the floor reflection (not both)
    // turns them over.
    const mirrored = Mat3.fromMat4(world).determinant() < 0 !== Boolean(render.mirrored);
    gl.frontFace(mirrored ? gl.CCW : gl.CW);
    const { doubleSided, transparent } = drawable.material;
    if (!doubleSided) {
      this.#drawLayers(model, render, drawable);
    } else if (transparent) {
      // Back faces first, so that the near side of a see-through surface blends over its far side.
      gl.cullFace(gl.FRONT);
      this.#drawLayers(model, render, drawable);
      gl.cullFace(gl.BACK);
      this.#drawLayers(model, render, drawable);
    } else {
      gl.disable(gl.CULL_FACE);
      this.#drawLayers(model, render, drawable);
      gl.enable(gl.CULL_FACE);
    }
  }

  #drawLayers(model, render, drawable) {
    const gl = this.gl;
    for (const { layer, program } of drawable.layers) {
      if (!program.ready) continue;
      this.#beginLayer(model, render, program, layer, drawable.node.world, drawable.node.drawnOpacity);
      model.animator?.uploadSkin(this, program, drawable);
      gl.bindBuffer(gl.ARRAY_BUFFER, drawable.mesh.vertices);
      const enabled = pointAttributes(gl, (name) => this.programs.attribute(program, name), drawable.mesh);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, drawable.mesh.indices);
      gl.drawElements(gl.TRIANGLES, drawable.mesh.count, gl.UNSIGNED_SHORT, 0);
      for (const location of enabled) gl.disableVertexAttribArray(location);
      this.#endLayer();
    }
  }

  #beginLayer(model, render, handle, layer, modelMatrix, nodeOpacity = 1) {
    const gl = this.gl;
    const programs = this.programs;
    const textures = this.textures;
    gl.useProgram(handle.program);
    const uniform = (name) => programs.uniform(handle, name);
    const bound = new Set();
    let unit = 0;
    const bindUnit = (name, entry, sampling = null) => {
      const location = uniform(name);
      if (location === null || !entry) return false;
      textures.bind(unit, entry, sampling);
      gl.uniform1i(location, unit++);
      bound.add(name);
      return true;
    };
    const settings = model.settings;
    const environment = textures.get(settings.environment.texture);
    if (environment) {
      bindUnit('uDEnT', textures.get(settings.environment.irradiance) ?? environment);
      bindUnit('uEnT', environment);
    }
    // A snapshot crossfading to another environment: its cube maps and how far along.
    const second = model.blend?.environment;
    if (second && textures.get(second.texture)) {
      bindUnit('uDEnT2', textures.get(second.irradiance) ?? textures.get(second.texture));
      bindUnit('uEnT2', textures.get(second.texture));
    }
    gl.uniform1f(uniform('uCF'), second ? model.blend.weight : 0);
    for (const prefix of SLOT_ORDER) {
      const slot = layer.slots[prefix];
      const entry = slot ? textures.get(slot.texture) : null;
      if (!entry) continue;
      const sampler = SLOTS[prefix];
      const transform = uniform(`${sampler}M`);
      if (transform !== null) gl.uniform3fv(transform, slot.matrix);
      bindUnit(sampler, entry, slot);
    }
    if (bindUnit('uRfT', textures.get(layer.reflectance), { wrap: [gl.CLAMP_TO_EDGE, gl.CLAMP_TO_EDGE], filter: 1 })) {
      const slot = layer.slots.th;
      if (slot) bindUnit('uThT', textures.get(slot.texture), slot);
    }
    bindUnit('uNoT', textures.get(settings.noiseTexture), { wrap: [gl.REPEAT, gl.REPEAT], filter: 0 });
    if (this.reflection.texture && this.#reflects(model, render)) {
      bindUnit('uFRT', { texture: this.reflection.texture, target: gl.TEXTURE_2D });
    }
    const refraction = this.refractionCopy;
    if (refraction) bindUnit('uRfrT', { texture: refraction.texture, target: gl.TEXTURE_2D });
    bindUnit('uFST', textures.get(settings.shadow?.texture) ?? textures.white);
    bindUnit('uLMT', textures.get(this.lightmapTexture) ?? textures.white);
    // Samplers without a texture of their own read a stand-in, never an empty unit.
    for (const sampler of programs.samplers(handle)) {
      if (!bound.has(sampler.name)) bindUnit(sampler.name, sampler.cube ? textures.blackCube : textures.white);
    }

    const mvp = render.viewProjection.clone().multiply(modelMatrix);
    gl.uniformMatrix4fv(uniform('uMVPM'), false, mvp.elements);
    gl.uniformMatrix4fv(uniform('uMM'), false, modelMatrix.elements);
    gl.uniformMatrix3fv(uniform('uNM'), false, Mat3.fromMat4(modelMatrix).invert().elements);
    gl.uniform3fv(uniform('uCP'), render.eye);
    gl.uniform1f(uniform('uFN'), render.frame);
    gl.uniform3fv(uniform('uEnC'), settings.environment.color);
    const mask = layer.opacity * nodeOpacity;
    const emissive = layer.emissive ?? [0, 0, 0, 0];
    gl.uniform3fv(uniform('uEC'), emissive.slice(0, 3).map((value) => value * emissive[3] * mask));
    gl.uniform4fv(uniform('uRC'), [mask, mask, mask, mask]);
    const opacity = layer.diffuse[3] * mask;
    gl.uniform4fv(uniform('uDC'), [...layer.diffuse.slice(0, 3).map((value) => value * opacity), opacity]);
    gl.uniform4fv(uniform('uTC'), layer.transmission);
    gl.uniform1f(uniform('uRoL'), layer.roughness);
    gl.uniform1f(uniform('uAL'), layer.anisotropy);
    gl.uniform1f(uniform('uAA'), layer.anisotropyAngle);
    gl.uniform1f(uniform('uBL'), layer.bump);
    gl.uniform2fv(uniform('uEta'), layer.eta);
    gl.uniform4fv(uniform('uClP'), [0, 0, 1, render.eye[2] < 0 ? render.near : 0]);
    gl.uniform2fv(uniform('uISS'), refraction ? [1 / refraction.width, 1 / refraction.height] : [0, 0]);
    gl.uniform4fv(uniform('uFRM'), projectionRows(render.projection, render.view, true));
    gl.uniform4fv(uniform('uRfrM'), projectionRows(render.projection, render.view, false));
    const m = settings.shadow?.mapping ?? [0, 0, 0, 0];
    gl.uniform4fv(uniform('uFSM'), [m[0], m[1], m[2] - render.eye[0] * m[0], m[3] - render.eye[1] * m[1]]);
    this.boundUnits = unit;
  }

  #endLayer() {
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE0);
  }
}
