const HALF_FLOAT_OES = 0x8d61;

// The half-float texel type where the GPU renders into it (and filters it, when asked to), else null.
export function halfFloatType(gl, linear) {
  const renderable = gl.getExtension('OES_texture_half_float') && gl.getExtension('EXT_color_buffer_half_float');
  if (!renderable || (linear && !gl.getExtension('OES_texture_half_float_linear'))) return null;
  return HALF_FLOAT_OES;
}

// An off-screen colour texture (RGBA, clamped to its edges) with an optional depth buffer, remade on resize. Its
// texels are 8-bit, or half floats when asked for and offered, so that values above 1 survive for the glow.
export class RenderTarget {
  // filter: how readers sample it (the glow's blurs read between texels); highRange: half floats if offered.
  constructor(gl, depth = false, filter = gl.NEAREST, highRange = false) {
    this.gl = gl;
    this.depth = depth;
    this.filter = filter;
    this.type = (highRange && halfFloatType(gl, filter === gl.LINEAR)) || gl.UNSIGNED_BYTE;
    this.width = 0;
    this.height = 0;
    this.texture = null;
    this.framebuffer = null;
    this.renderbuffer = null;
  }

  // Whether the target exists at this size afterwards.
  ensure(width, height) {
    if (this.framebuffer && this.width === width && this.height === height) return true;
    this.release();
    const gl = this.gl;
    this.width = width;
    this.height = height;
    this.texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, this.texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, this.type, null);
    for (const [name, value] of [
      [gl.TEXTURE_MIN_FILTER, this.filter], [gl.TEXTURE_MAG_FILTER, this.filter],
      [gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE], [gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE],
    ]) gl.texParameteri(gl.TEXTURE_2D, name, value);
    gl.bindTexture(gl.TEXTURE_2D, null);
    this.framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, this.texture, 0);
    if (this.depth) {
      this.renderbuffer = gl.createRenderbuffer();
      gl.bindRenderbuffer(gl.RENDERBUFFER, this.renderbuffer);
      gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, width, height);
      gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, this.renderbuffer);
      gl.bindRenderbuffer(gl.RENDERBUFFER, null);
    }
    const complete = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    if (complete) return true;
    this.release();
    if (this.type === gl.UNSIGNED_BYTE) return false;
    // Half floats offered but not drawable at this size: 8 bits still make a picture.
    this.type = gl.UNSIGNED_BYTE;
    return this.ensure(width, height);
  }

  bind() {
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.viewport(0, 0, this.width, this.height);
  }

  release() {
    const gl = this.gl;
    if (!gl.isContextLost()) {
      if (this.texture) gl.deleteTexture(this.texture);
      if (this.framebuffer) gl.deleteFramebuffer(this.framebuffer);
      if (this.renderbuffer) gl.deleteRenderbuffer(this.renderbuffer);
    }
    this.texture = this.framebuffer = this.renderbuffer = null;
    this.width = this.height = 0;
  }
}
