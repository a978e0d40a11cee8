// The program cache against a recording stand-in for WebGL: what it asks the driver and when.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ProgramCache } from '../../src/gl/ProgramCache.mjs';

const COMPLETION_STATUS_KHR = 0x91b1;
const QUERIES = new Set(['getProgramParameter', 'getShaderParameter', 'getUniformLocation', 'getAttribLocation']);

// Records every call; programs whose fragment text contains "BROKEN" fail; with parallel compiling each program
// reports completion after `polls` status queries.
function fakeGl({ parallel, polls = 2 }) {
  const calls = [];
  let next = 1;
  const objects = new Map();
  const gl = {
    VERTEX_SHADER: 1, FRAGMENT_SHADER: 2, LINK_STATUS: 3, COMPILE_STATUS: 4,
    calls,
    lost: false,
    isContextLost: () => gl.lost,
    getExtension: (name) => (parallel && name === 'KHR_parallel_shader_compile' ? {} : null),
    createShader: (type) => { const id = next++; objects.set(id, { type }); return id; },
    shaderSource: (shader, text) => { objects.get(shader).text = text; },
    compileShader: () => {},
    createProgram: () => { const id = next++; objects.set(id, { shaders: [], polls }); return id; },
    attachShader: (program, shader) => objects.get(program).shaders.push(shader),
    linkProgram: () => {},
    getProgramParameter: (program, name) => {
      const object = objects.get(program);
      if (name === COMPLETION_STATUS_KHR) return --object.polls <= 0;
      return !object.shaders.some((shader) => objects.get(shader).text.includes('BROKEN'));
    },
    getShaderParameter: (shader) => !objects.get(shader).text.includes('BROKEN'),
    getShaderInfoLog: () => 'ERROR: 0:1: syntax error',
    getProgramInfoLog: () => 'link failed',
    getUniformLocation: (program, name) => `${program}:${name}`,
    getAttribLocation: () => 0,
    deleteShader: () => {},
    deleteProgram: () => {},
  };
  return new Proxy(gl, {
    get(target, key) {
      const value = target[key];
      if (typeof value !== 'function') return value;
      return (...args) => {
        calls.push(key);
        return value(...args);
      };
    },
  });
}

async function withWarnings(action) {
  const warnings = [];
  const original = console.warn;
  console.warn = (text) => warnings.push(text);
  try {
    await action();
  } finally {
    console.warn = original;
  }
  return warnings;
}

for (const parallel of [false, true]) {
  test(`requests only compile and link; settle reads each status once done (parallel compile ${parallel})`, async () => {
    const gl = fakeGl({ parallel });
    let ticks = 0;
    const cache = new ProgramCache(gl, { tick: async () => ++ticks });
    const a = cache.request('vs', 'fs A', 'a');
    const again = cache.request('vs', 'fs A', 'a again');
    const b = cache.request('vs', 'fs B', 'b');
    assert.equal(again, a, 'the same texts share one program');
    assert.equal(gl.calls.filter((call) => call === 'compileShader').length, 4);
    assert.equal(gl.calls.filter((call) => QUERIES.has(call)).length, 0, 'nothing is read back while requesting');
    assert.equal(cache.uniform(a, 'uT'), null, 'no locations before the program is ready');

    await cache.settle();
    assert.deepEqual([a.state, b.state], ['ready', 'ready']);
    assert.equal(ticks > 0, parallel, 'only parallel compiling waits between polls');
    assert.equal(gl.calls.filter((call) => call === 'getProgramParameter').length, parallel ? 2 * 2 + 2 : 2);
    assert.equal(cache.uniform(a, 'uT'), `${a.program}:uT`);
    cache.uniform(a, 'uT');
    assert.equal(gl.calls.filter((call) => call === 'getUniformLocation').length, 1, 'a location is read once');
  });
}

test('a failed program warns once with its stage logs and leaves the others ready', async () => {
  const gl = fakeGl({ parallel: false });
  const cache = new ProgramCache(gl);
  const broken = cache.request('vs', 'fs BROKEN', 'material defs 6');
  const fine = cache.request('vs', 'fs', 'material defs 2');
  const warnings = await withWarnings(async () => {
    await cache.settle();
    cache.request('vs', 'fs BROKEN', 'material defs 6');
    await cache.settle();
  });
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /material defs 6.*\nfragment: ERROR: 0:1: syntax error\nlink: link failed/s);
  assert.deepEqual([broken.state, fine.state], ['failed', 'ready']);
  assert.equal(broken.program, null);
  assert.equal(cache.attribute(broken, 'aP'), -1);
});

test('a lost context leaves programs lost without warnings; after clear they are built again', async () => {
  const gl = fakeGl({ parallel: true });
  const cache = new ProgramCache(gl, { tick: async () => {} });
  const before = cache.request('vs', 'fs', 'blend');
  gl.lost = true;
  const warnings = await withWarnings(() => cache.settle());
  assert.deepEqual([before.state, warnings], ['lost', []]);
  cache.clear();
  gl.lost = false;
  const after = cache.request('vs', 'fs', 'blend');
  assert.notEqual(after, before);
  await cache.settle();
  assert.equal(after.state, 'ready');
});
