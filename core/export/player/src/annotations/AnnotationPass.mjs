import { cameraProjectionMatrix, cameraViewMatrix } from '../camera/CameraState.mjs';
import { createStaticBuffers } from '../render/GpuMeshes.mjs';
import { decodePart, geometryParts } from '../scene/Geometries.mjs';
import { NodeFlags } from '../scene/Nodes.mjs';
import { isObject, keyText, numberOf, numbersOf } from '../scene/Values.mjs';
import { insidePlacement, placeCallout, placePicture } from './Placement.mjs';

// Callouts, pictures and notes over the scene: pictures sent to the back go into the scene's target under
// everything, the rest over the finished frame. Each quad keeps where it was drawn last, for taps.

const VERTEX = `
attribute vec3 aP;
attribute vec2 aTC0;
uniform vec2 uX;
uniform vec2 uY;
uniform vec2 uO;
uniform vec3 uTM[2];
varying vec2 vTC;
void main() {
  vTC = vec2(dot(uTM[0], vec3(aTC0, 1.0)), dot(uTM[1], vec3(aTC0, 1.0)));
  gl_Position = vec4(aP.x * uX + aP.y * uY + uO, 0.0, 1.0);
}`;
const FRAGMENT = `
precision mediump float;
uniform sampler2D uT;
uniform vec4 uColor;
varying vec2 vTC;
void main() {
  vec4 t = texture2D(uT, vTC);
  gl_FragColor = vec4(t.rgb * t.a, t.a) * uColor;
}`;
const IDENTITY_UV = [1, 0, 0, 0, 1, 0];

// The quads of one annotation node, decoded while the blocks are there: { material, positions, texCoords,
// indices } per geometry, positions of pictures and notes scaled to the unit quad.
async function readQuads(node, blocks) {
  const quads = [];
  for (const geometry of node.geometries) {
    for (const data of geometryParts(geometry)) {
      const part = await decodePart(data, blocks);
      const positions = new Float32Array(part.vertexCount * 2);
      const unit = (node.flags & NodeFlags.SCREEN) !== 0;
      const extent = [0, 0];
      for (let i = 0; i < part.vertexCount; ++i)
        for (let axis = 0; axis < 2; ++axis) extent[axis] = Math.max(extent[axis], Math.abs(part.positions[i * 3 + axis]));
      if (!unit) extent.fill(1);
      for (let i = 0; i < part.vertexCount; ++i)
        for (let axis = 0; axis < 2; ++axis) positions[i * 2 + axis] = part.positions[i * 3 + axis] / (extent[axis] || 1);
      quads.push({ material: keyText(geometry.material), positions, texCoords: part.texCoords[0], indices: part.indices });
    }
  }
  return quads;
}

function calloutOf(map) {
  return {
    offset: numbersOf(map, 'so', 2, [0, 0]),
    anchor: numbersOf(map, 'sa', 2, [0, 0]),
    size: numbersOf(map, 'ss', 2, [0, 0]),
    angle: numberOf(map, 'va', Math.PI),
    distance: numberOf(map, 'vd', 0),
    fixed: (numberOf(map, 'f', 0) & NodeFlags.FIXED_SIZE) !== 0,
  };
}

export class AnnotationPass {
  constructor(scene) {
    this.scene = scene;
    this.items = [];
    this.gpu = null;
  }

  // Decodes the quads of every callout, picture and note of the tree.
  async load(model, blocks) {
    const nodes = [];
    model.tree.traverse((node) => {
      if (node.flags & (NodeFlags.SCREEN | NodeFlags.CALLOUT)) nodes.push(node);
    });
    for (const node of nodes) {
      const map = node.description;
      const kind = node.flags & NodeFlags.CALLOUT ? 'callout' : node.geometries.length && isObject(map) ? 'screen' : null;
      if (!kind) continue;
      const size = [numberOf(map, 'w', 0), numberOf(map, 'h', 0)];
      this.items.push({
        node,
        kind,
        back: (node.flags & NodeFlags.SEND_TO_BACK) !== 0,
        size,
        callout: kind === 'callout' ? calloutOf(map) : null,
        quads: await readQuads(node, blocks),
        placement: null,
        hit: null,
      });
    }
  }

  // Items of merged data, decoded by a pass of their own; their buffers are made when next drawn.
  add(items) {
    this.items.push(...items);
  }

  // The program and buffers, made again for each set of context objects of the renderer.
  prepare(renderer) {
    if (this.gpu?.owner !== renderer.quad) this.gpu = this.#createProgram(renderer);
    const gl = renderer.gl;
    const buffers = this.gpu.buffers;
    for (const item of this.items) {
      for (const quad of item.quads) {
        if (buffers.has(quad)) continue;
        const n = quad.positions.length / 2;
        const vertices = new Float32Array(n * 5);
        for (let i = 0; i < n; ++i) {
          vertices.set([quad.positions[i * 2], quad.positions[i * 2 + 1], 0], i * 5);
          vertices.set(quad.texCoords ? [quad.texCoords[i * 2], quad.texCoords[i * 2 + 1]] : [0, 0], i * 5 + 3);
        }
        buffers.set(quad, { ...createStaticBuffers(gl, vertices, quad.indices), count: quad.indices.length });
      }
    }
    return this.gpu;
  }

  #createProgram(renderer) {
    const gl = renderer.gl;
    const shader = (type, text) => {
      const made = gl.createShader(type);
      gl.shaderSource(made, text);
      gl.compileShader(made);
      return made;
    };
    const program = gl.createProgram();
    gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) console.warn('Mivo: the annotations cannot be drawn');
    const location = (name) => gl.getUniformLocation(program, name);
    const uniforms = Object.fromEntries(['uX', 'uY', 'uO', 'uTM', 'uT', 'uColor'].map((name) => [name, location(name)]));
    const position = gl.getAttribLocation(program, 'aP');
    const texCoord = gl.getAttribLocation(program, 'aTC0');
    return { owner: renderer.quad, program, uniforms, buffers: new Map(), position, texCoord };
  }

  // Places every shown item for a viewport of `width` × `height` device pixels.
  #place(model, width, height) {
    const viewport = [width, height];
    const state = model.camera;
    const projection = cameraProjectionMatrix(state, width / height, model.settings.viewportMode);
    const view = cameraViewMatrix(state);
    const viewProjection = projection.clone().multiply(view).elements;
    const backward = [view.elements[2], view.elements[6], view.elements[10]];
    for (const item of this.items) {
      item.placement = null;
      item.opacity = 1;
      const node = item.node;
      if (!node.shown) continue;
      if (item.callout) {
        const w = node.world.elements;
        const clip = [0, 1, 2, 3].map((row) =>
          viewProjection[row] * w[12] + viewProjection[4 + row] * w[13] + viewProjection[8 + row] * w[14] + viewProjection[12 + row]);
        const placed = placeCallout(viewport, projection.elements, clip, item.callout, [w[0], w[1], w[2]], backward);
        if (!placed) continue;
        item.placement = placed.placement;
        item.opacity = placed.opacity;
        item.depth = placed.depth;
        item.hit = [placed.half[0], 0, 0, placed.half[1], placed.centre[0], placed.centre[1]];
      } else {
        // A note places as an unturned picture of its text's size at scale 1.
        item.placement = placePicture(viewport, state.aspect, item.size, {
          view: [node.position[0], node.position[1]],
          degrees: node.rotation[2],
          scale: node.scale[0],
          resize: (node.flags & NodeFlags.RESIZES) !== 0,
        });
        item.hit = item.placement;
      }
    }
  }

  // Under the scene, into the target being drawn.
  drawBack(renderer, model, width, height) {
    this.#place(model, width, height);
    this.#draw(renderer, model, this.items.filter((item) => item.back && !item.callout));
  }

  // Over the finished frame: callouts of world size far to near, pictures and notes, then fixed-size callouts.
  drawFront(renderer, model) {
    const byPriority = (a, b) => a.node.priority - b.node.priority;
    const world = this.items.filter((item) => item.callout && !item.callout.fixed)
      .sort((a, b) => byPriority(a, b) || b.depth - a.depth);
    const front = this.items.filter((item) => !item.callout && !item.back).sort(byPriority);
    const fixed = this.items.filter((item) => item.callout?.fixed).sort(byPriority);
    this.#draw(renderer, model, [...world, ...front, ...fixed]);
  }

  // The topmost item with a tap area under the clip-space point, or null.
  itemAt(point) {
    const order = [...this.items.filter((item) => !item.back), ...this.items.filter((item) => item.back)];
    for (const item of order) {
      if (!item.placement || !item.hit) continue;
      if (item.callout) {
        const [hx, , , hy, cx, cy] = item.hit;
        if (Math.abs(point[0] - cx) <= hx && Math.abs(point[1] - cy) <= hy) return item;
      } else if (insidePlacement(item.hit, point)) {
        return item;
      }
    }
    return null;
  }

  #draw(renderer, model, items) {
    const shown = items.filter((item) => item.placement);
    if (shown.length === 0) return;
    const gl = renderer.gl;
    const gpu = this.prepare(renderer);
    gl.useProgram(gpu.program);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.CULL_FACE);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.enableVertexAttribArray(gpu.position);
    if (gpu.texCoord >= 0) gl.enableVertexAttribArray(gpu.texCoord);
    for (const item of shown) {
      const [xx, xy, yx, yy, tx, ty] = item.placement;
      gl.uniform2f(gpu.uniforms.uX, xx, xy);
      gl.uniform2f(gpu.uniforms.uY, yx, yy);
      gl.uniform2f(gpu.uniforms.uO, tx, ty);
      for (const quad of item.quads) {
        const layer = model.materials.get(quad.material)?.layers[0];
        if (!layer) continue;
        const slot = layer.slots.dc;
        renderer.textures.bind(0, renderer.textures.get(slot?.texture) ?? renderer.textures.white, slot);
        gl.uniform1i(gpu.uniforms.uT, 0);
        gl.uniform3fv(gpu.uniforms.uTM, slot ? slot.matrix : IDENTITY_UV);
        const a = item.opacity;
        gl.uniform4fv(gpu.uniforms.uColor, [...layer.diffuse.slice(0, 3).map((value) => value * a), a]);
        const buffers = gpu.buffers.get(quad);
        gl.bindBuffer(gl.ARRAY_BUFFER, buffers.vertexBuffer);
        gl.vertexAttribPointer(gpu.position, 3, gl.FLOAT, false, 20, 0);
        if (gpu.texCoord >= 0) gl.vertexAttribPointer(gpu.texCoord, 2, gl.FLOAT, false, 20, 12);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
        gl.drawElements(gl.TRIANGLES, buffers.count, gl.UNSIGNED_SHORT, 0);
      }
    }
    gl.disableVertexAttribArray(gpu.position);
    if (gpu.texCoord >= 0) gl.disableVertexAttribArray(gpu.texCoord);
    gl.disable(gl.BLEND);
  }
}

// The loading step: decodes the annotations while the blocks are kept and hands the pass to the renderer.
export async function loadAnnotations(scene) {
  const pass = new AnnotationPass(scene);
  await pass.load(scene.model, scene.blocks);
  // Its program compiles while loading, like the scene's.
  if (pass.items.length) pass.prepare(scene.renderer);
  scene.annotations = pass;
  scene.renderer.annotations = pass;
}
