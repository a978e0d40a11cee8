// Full-screen passes over the unit quad, a sub-rectangle of the screen (AREA) or a placed sprite (SPRITE).
attribute vec4 aP;
varying vec2 vTC;
#if defined(SPRITE)
uniform mat4 uMVPM;
uniform vec4 uTM;
#elif defined(AREA)
uniform vec4 uM;
uniform vec4 uTM;
#endif

void main()
{
#if defined(SPRITE)
    gl_Position = uMVPM * aP;
    vTC = aP.xy * uTM.xy + uTM.zw;
#elif defined(AREA)
    gl_Position = vec4(aP.xy * uM.xy + uM.zw, aP.zw);
    vTC = aP.xy * uTM.xy + uTM.zw;
#else
    gl_Position = aP;
    vTC = aP.xy * 0.5 + 0.5;
#endif
}
