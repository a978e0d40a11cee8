import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FRAGMENT_PRECISION, fragmentHasHighPrecision, shaderSources } from '../../src/gl/ShaderSource.mjs';

const VERTEX = 'attribute highp vec4 aP;\nvoid main() { gl_Position = aP; }\n';
const FRAGMENT = 'varying highp vec2 vUV0; // highpass stays\nvoid main() { gl_FragColor = vec4(vUV0, 0.0, 1.0); }\n';

test('the defines follow the precision line in the fragment stage and lead the vertex stage', () => {
  const { vertex, fragment } = shaderSources(VERTEX, FRAGMENT, '#define D1\n#define D40\n');
  assert.equal(vertex, `#define D1\n#define D40\n${VERTEX}`);
  assert.equal(fragment, `${FRAGMENT_PRECISION}#define D1\n#define D40\n${FRAGMENT}`);
  assert.equal(FRAGMENT_PRECISION, 'precision mediump float;\n');
});

test('without high precision in the fragment stage its highp becomes mediump, the vertex stage keeps it', () => {
  const { vertex, fragment } = shaderSources(VERTEX, FRAGMENT, '', false);
  assert.equal(vertex, VERTEX);
  assert.equal(fragment, `${FRAGMENT_PRECISION}varying mediump vec2 vUV0; // highpass stays\n${FRAGMENT.split('\n')[1]}\n`);
});

test('high precision is missing exactly when the fragment stage reports a precision of 0', () => {
  const gl = (precision) => ({
    FRAGMENT_SHADER: 1,
    HIGH_FLOAT: 2,
    getShaderPrecisionFormat: (stage, type) => (stage === 1 && type === 2 ? { precision } : null),
  });
  assert.equal(fragmentHasHighPrecision(gl(23)), true);
  assert.equal(fragmentHasHighPrecision(gl(0)), false);
});
