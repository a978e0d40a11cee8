varying vec2 vTC;
#if defined(GLOW)
uniform sampler2D uT1;
uniform sampler2D uT2;
uniform sampler2D uT3;
uniform sampler2D uT4;
uniform float uLevel;
#elif defined(BLUR)
uniform sampler2D uT;
// Two tap offsets: xy and zw, each taken both ways.
uniform vec4 uOffset;
#ifdef LEVEL
uniform float uLevel;
#endif
#ifdef THRESHOLD
uniform float uThreshold;
#endif
#elif defined(MIX)
uniform sampler2D uT1;
uniform sampler2D uT2;
uniform float uBlend;
#elif defined(SUB)
uniform sampler2D uT1;
uniform sampler2D uT2;
uniform vec4 uColor;
#elif defined(CLIP)
uniform sampler2D uT;
uniform vec4 uColor;
#else
uniform sampler2D uT;
#ifdef SPRITE
uniform vec4 uColor;
#endif
#endif

void main()
{
#if defined(GLOW)
    vec4 glow = max(max(texture2D(uT1, vTC), texture2D(uT2, vTC)), max(texture2D(uT3, vTC), texture2D(uT4, vTC)));
    gl_FragColor = glow * uLevel;
#elif defined(BLUR)
    vec4 sum = texture2D(uT, vTC - uOffset.xy) + texture2D(uT, vTC + uOffset.xy) + texture2D(uT, vTC - uOffset.zw) +
               texture2D(uT, vTC + uOffset.zw);
    vec4 value = sum * 0.25;
#ifdef LEVEL
    value *= uLevel;
#endif
#ifdef THRESHOLD
    value = max(value - uThreshold, 0.0);
#endif
    gl_FragColor = value;
#elif defined(MIX)
    gl_FragColor = mix(texture2D(uT1, vTC), texture2D(uT2, vTC), uBlend);
#elif defined(SUB)
    gl_FragColor = max(texture2D(uT1, vTC) - texture2D(uT2, vTC), 0.0) * uColor;
#elif defined(CLIP)
    gl_FragColor = min(texture2D(uT, vTC), uColor);
#else
    vec4 color = texture2D(uT, vTC);
#ifdef SPRITE
    if (color.a <= 0.004)
        discard;
    color *= uColor;
#endif
    gl_FragColor = color;
#endif
}
