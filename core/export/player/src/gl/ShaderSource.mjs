// Assembles the vertex and fragment texts of one program the way the viewport does on OpenGL ES.
export const FRAGMENT_PRECISION = 'precision mediump float;\n';

// Whether the fragment stage offers high precision floats; GLSL ES leaves it optional there.
export function fragmentHasHighPrecision(gl) {
  const format = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.HIGH_FLOAT);
  return Boolean(format) && format.precision !== 0;
}

// The material source asks for highp on its varyings; without it in the fragment stage mediump must do.
function lowerPrecision(source) {
  return source.replace(/\bhighp\b/g, 'mediump');
}

// defines: the define lines ("#define D3\n…" or "#define BLUR\n…").
export function shaderSources(vertexSource, fragmentSource, defines, highPrecision = true) {
  const fragment = highPrecision ? fragmentSource : lowerPrecision(fragmentSource);
  return {
    vertex: defines + vertexSource,
    fragment: FRAGMENT_PRECISION + defines + fragment,
  };
}
