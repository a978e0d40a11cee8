// Gizmo overlays: flat colour, or a texture placed by uTM (scale xy, offset zw) on the quad's xy.
attribute vec4 aP;
uniform mat4 uMVPM;
#ifdef TEXTURE
uniform vec4 uTM;
varying vec2 vTC;
#endif

void main()
{
#ifdef TEXTURE
    vTC = aP.xy * uTM.xy + uTM.zw;
#endif
    gl_Position = uMVPM * aP;
}
