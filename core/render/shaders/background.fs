uniform vec4 uColor;
#if defined(D0) || defined(D5)
uniform samplerCube uT;
varying vec3 vDirection;
#elif defined(D1)
uniform sampler2D uT;
varying vec2 vTC;
#endif
#if !defined(D5) && (defined(D2) || defined(D3) || defined(D4))
uniform vec3 uColor2;
varying vec2 vP;
#endif

void main()
{
    vec4 color = uColor;
#if !defined(D5) && (defined(D2) || defined(D3) || defined(D4))
#ifdef D2
    // uColor at the centre, uColor2 in the corners.
    color.rgb = mix(color.rgb, uColor2, length(vP) * 0.707107);
#endif
#ifdef D3
    // uColor at the top, uColor2 at the bottom.
    color.rgb = mix(color.rgb, uColor2, vP.y * -0.5 + 0.5);
#endif
#ifdef D4
    // uColor in the middle, uColor2 at the left and right edges.
    color.rgb = mix(color.rgb, uColor2, abs(vP.x));
#endif
#endif
#if defined(D0) || defined(D5)
    vec4 environment = textureCube(uT, vDirection);
#ifdef D22
    // 8-bit RGBE: the alpha holds a shared exponent.
    environment.rgb *= exp2(environment.a * 255.0 - 128.0);
#endif
    color.rgb *= environment.rgb;
#elif defined(D1)
    color *= texture2D(uT, vTC);
#endif
    gl_FragColor = color;
}
