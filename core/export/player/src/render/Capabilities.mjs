// What this context offers that the drawing depends on, asked once per context (a restored context asks again).
export function readCapabilities(gl) {
  const float = Boolean(gl.getExtension('OES_texture_float'));
  const floatLinear = float && Boolean(gl.getExtension('OES_texture_float_linear'));
  return {
    // Float textures only where the GPU also filters them; cube maps go up as RGBE otherwise.
    floatTextures: float && floatLinear,
    maxTextureSize: gl.getParameter(gl.MAX_TEXTURE_SIZE) || 2048,
    maxCubeSize: gl.getParameter(gl.MAX_CUBE_MAP_TEXTURE_SIZE) || 2048,
  };
}
