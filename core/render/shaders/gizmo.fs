uniform vec4 uColor;
#ifdef TEXTURE
uniform sampler2D uT;
varying vec2 vTC;
#endif

void main()
{
    vec4 color = uColor;
#ifdef TEXTURE
    color *= texture2D(uT, vTC);
#endif
#ifdef sRGB
    // Linear to sRGB on the unpremultiplied colour. The floor keeps alpha 0 black instead of dividing by 0,
    // and stays above mediump's smallest normal number.
    vec3 linear = max(color.rgb / max(color.a, 0.0001), 0.0);
    vec3 curve = 1.055 * pow(linear, vec3(1.0 / 2.4)) - 0.055;
    color.rgb = mix(linear * 12.92, curve, step(0.0031308, linear)) * color.a;
#endif
    gl_FragColor = color;
}
