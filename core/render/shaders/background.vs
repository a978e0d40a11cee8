// The scene background: D0 environment cube map, D1 picture, D2-D4 gradients over the full-screen quad;
// D5 draws the cube map on the dome mesh instead.
attribute vec4 aP;
#if defined(D0) || defined(D5)
varying vec3 vDirection;
#endif
#ifdef D5
uniform mat4 uMVPM;
// Raises the dome's view point above the floor.
uniform float uEO;
#else
#ifdef D0
uniform mat4 uIVPM;
#endif
#ifdef D1
uniform vec4 uTT;
varying vec2 vTC;
#endif
#if defined(D2) || defined(D3) || defined(D4)
varying vec2 vP;
#endif
#endif

void main()
{
#ifdef D5
    gl_Position = uMVPM * aP;
    // The cube maps hold the environment by negated direction.
    vDirection = -aP.xyz + vec3(0.0, 0.0, uEO);
#else
    gl_Position = aP;
#ifdef D0
    vec4 world = uIVPM * aP;
    vDirection = -(world.xyz / world.w);
#endif
#ifdef D1
    vTC = aP.xy * uTT.xy + uTT.zw;
#endif
#if defined(D2) || defined(D3) || defined(D4)
    vP = aP.xy;
#endif
#endif
}
