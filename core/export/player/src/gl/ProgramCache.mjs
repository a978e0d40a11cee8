// Every distinct program is compiled once. Requests only issue the compile and the link, so the driver can work
// on all of them while the loading steps go on; status and locations are read once settle() says they are done.
const COMPLETION_STATUS_KHR = 0x91b1;

// A tick that animation-frame throttling and faked frame clocks leave alone.
function nextTick() {
  if (typeof MessageChannel === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

export class ProgramHandle {
  constructor(label) {
    this.label = label;
    this.program = null;
    this.shaders = [];
    this.state = 'pending'; // then 'ready', 'failed' or 'lost'
    this.log = '';
    this.uniforms = new Map();
    this.attributes = new Map();
  }

  get ready() {
    return this.state === 'ready';
  }
}

export class ProgramCache {
  // options.tick: how settle() waits between polls (a promise-returning function).
  constructor(gl, options = {}) {
    this.gl = gl;
    this.tick = options.tick ?? nextTick;
    this.handles = new Map();
  }

  // The handle of the program for these texts; the first request compiles and links, without reading back.
  request(vertex, fragment, label = '') {
    const key = `${vertex}\u0000${fragment}`;
    const known = this.handles.get(key);
    if (known) return known;
    const gl = this.gl;
    const handle = new ProgramHandle(label);
    this.handles.set(key, handle);
    const program = gl.createProgram();
    for (const [type, text] of [
      [gl.VERTEX_SHADER, vertex],
      [gl.FRAGMENT_SHADER, fragment],
    ]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, text);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
      handle.shaders.push(shader);
    }
    gl.linkProgram(program);
    handle.program = program;
    return handle;
  }

  get pending() {
    return [...this.handles.values()].filter((handle) => handle.state === 'pending');
  }

  // Resolves once every requested program is ready or failed.
  async settle() {
    const gl = this.gl;
    // Asked each time: a restored context hands out new extension objects.
    const parallel = Boolean(gl.getExtension('KHR_parallel_shader_compile'));
    for (;;) {
      let waiting = false;
      for (const handle of this.pending) {
        if (parallel && !gl.isContextLost() && !gl.getProgramParameter(handle.program, COMPLETION_STATUS_KHR)) {
          waiting = true;
          continue;
        }
        this.finish(handle);
      }
      if (!waiting) return;
      await this.tick();
    }
  }

  finish(handle) {
    const gl = this.gl;
    if (gl.isContextLost()) {
      handle.state = 'lost';
      return;
    }
    if (gl.getProgramParameter(handle.program, gl.LINK_STATUS)) {
      handle.state = 'ready';
    } else {
      const stages = ['vertex', 'fragment'];
      const logs = handle.shaders
        .map((shader, index) =>
          gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? '' : `${stages[index]}: ${gl.getShaderInfoLog(shader)}`,
        )
        .filter(Boolean);
      logs.push(`link: ${gl.getProgramInfoLog(handle.program)}`);
      handle.log = logs.join('\n');
      handle.state = 'failed';
      console.warn(`Mivo: the program ${handle.label} failed to build\n${handle.log}`);
      gl.deleteProgram(handle.program);
      handle.program = null;
    }
    for (const shader of handle.shaders) gl.deleteShader(shader);
    handle.shaders = [];
  }

  // Locations of a ready program, read once each.
  uniform(handle, name) {
    if (!handle.ready) return null;
    if (!handle.uniforms.has(name)) handle.uniforms.set(name, this.gl.getUniformLocation(handle.program, name));
    return handle.uniforms.get(name);
  }

  attribute(handle, name) {
    if (!handle.ready) return -1;
    if (!handle.attributes.has(name)) handle.attributes.set(name, this.gl.getAttribLocation(handle.program, name));
    return handle.attributes.get(name);
  }

  // After a context loss: the old objects are gone with the context; the restore requests every program again.
  clear() {
    const gl = this.gl;
    if (!gl.isContextLost()) {
      for (const handle of this.handles.values()) {
        if (handle.program) gl.deleteProgram(handle.program);
        for (const shader of handle.shaders) gl.deleteShader(shader);
      }
    }
    for (const handle of this.handles.values()) {
      handle.state = 'lost';
      handle.program = null;
      handle.shaders = [];
    }
    this.handles.clear();
  }
}
