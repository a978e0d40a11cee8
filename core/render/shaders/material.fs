// Every material variant; switch Dn is feature bit n of the program mask. Callouts (D21) are a flat colour
// times a picture; every other variant shades in the steps of main below. The cube maps hold the environment by
// negated direction: the irradiance is read at -N, and reflect(V, N) already points the negated way.
// A variant declares only the samplers it reads, at most 16 (22, 23 and 38 are the web player's).
#ifdef D21
uniform vec4 uDC;
varying highp vec2 vUV0;
#ifdef D6
uniform sampler2D uDT;
uniform vec3 uDTM[2];
#endif
#else
varying highp vec3 vNormal;
varying highp vec3 vToCamera;
#if defined(D5) || defined(D9)
varying highp vec3 vTangent;
varying highp vec3 vBitangent;
#endif
#ifdef D17
varying highp vec4 vFloor;
#elif defined(D0)
varying highp vec2 vUV0;
#endif
#ifdef D27
varying highp vec2 vUV1;
#endif
#ifdef D25
varying highp vec2 vLightmapUV;
uniform sampler2D uLMT;
#endif
#ifdef D16
varying highp float vClip;
#endif

uniform vec3 uEnC;
#ifdef D17
uniform sampler2D uFST;
uniform vec4 uFSM;
#else
#ifdef D1
uniform samplerCube uDEnT;
#ifdef D38
uniform samplerCube uDEnT2;
#endif
#endif
#ifdef D2
uniform samplerCube uEnT;
#ifdef D38
uniform samplerCube uEnT2;
#endif
#endif
#endif
#ifdef D38
uniform float uCF;
#endif
#ifdef D23
uniform vec4 uHC;
#endif

#ifdef D1
uniform vec4 uDC;
#ifdef D6
uniform sampler2D uDT;
uniform vec3 uDTM[2];
#endif
#endif
#ifdef D3
uniform vec3 uEC;
#ifdef D7
uniform sampler2D uET;
uniform vec3 uETM[2];
#endif
#endif
#ifdef D4
uniform sampler2D uMT;
uniform vec3 uMTM[2];
#endif
#ifdef D5
uniform float uBL;
uniform sampler2D uNmT;
uniform vec3 uNmTM[2];
#endif

#ifdef D2
uniform vec4 uRC;
uniform vec4 uTC;
uniform sampler2D uRfT;
#ifdef D8
uniform sampler2D uRT;
uniform vec3 uRTM[2];
#endif
#ifdef D15
uniform sampler2D uThT;
uniform vec3 uThTM[2];
#endif
#ifdef D17
uniform sampler2D uFRT;
uniform vec4 uFRM[3];
#endif
#ifdef D9
uniform sampler2D uNoT;
uniform float uFN;
uniform float uRoL;
#ifdef D10
uniform sampler2D uRoT;
uniform vec3 uRoTM[2];
#endif
#ifdef D11
uniform float uAL;
#ifdef D12
uniform sampler2D uAT;
uniform vec3 uATM[2];
#endif
#ifdef D13
uniform float uAA;
#ifdef D14
uniform sampler2D uAAT;
uniform vec3 uAATM[2];
#endif
#endif
#endif
#endif
#if defined(D18) || defined(D19)
uniform sampler2D uRfrT;
#endif
#ifdef D18
uniform vec2 uEta;
uniform vec4 uRfrM[3];
#elif defined(D19)
uniform vec2 uISS;
#endif
#ifdef D20
uniform sampler2D uTT;
uniform vec3 uTTM[2];
#endif
#endif
#endif

const float Pi = 3.14159265;

// Which UV set each texture reads: UV1 under its _TC1 switch.
#ifdef D28
#define MASK_UV uv1
#else
#define MASK_UV uv0
#endif
#ifdef D29
#define BUMP_UV uv1
#else
#define BUMP_UV uv0
#endif
#ifdef D30
#define DIFFUSE_UV uv1
#else
#define DIFFUSE_UV uv0
#endif
#ifdef D31
#define EMISSIVE_UV uv1
#else
#define EMISSIVE_UV uv0
#endif
#ifdef D32
#define REFLECTION_UV uv1
#else
#define REFLECTION_UV uv0
#endif
#ifdef D33
#define ROUGHNESS_UV uv1
#else
#define ROUGHNESS_UV uv0
#endif
#ifdef D34
#define ANISOTROPY_UV uv1
#else
#define ANISOTROPY_UV uv0
#endif
#ifdef D35
#define ANISOTROPY_ANGLE_UV uv1
#else
#define ANISOTROPY_ANGLE_UV uv0
#endif
#ifdef D36
#define THICKNESS_UV uv1
#else
#define THICKNESS_UV uv0
#endif
#ifdef D37
#define TRANSMISSION_UV uv1
#else
#define TRANSMISSION_UV uv0
#endif

// A texture's transform: two rows, each giving one coordinate as dot(uv, row.xy) + row.z.
highp vec2 Transformed(highp vec2 uv, vec3 row0, vec3 row1)
{
    return vec2(dot(uv, row0.xy) + row0.z, dot(uv, row1.xy) + row1.z);
}

#if !defined(D21) && defined(D2)
// Three rows projecting a direction into [0, 1] screen coordinates, for texture2DProj.
highp vec3 Projected(vec4 rows[3], highp vec3 direction)
{
    return vec3(dot(rows[0].xyz, direction), dot(rows[1].xyz, direction), dot(rows[2].xyz, direction));
}

#if !defined(D17)
vec3 CubeTexel(samplerCube cube, highp vec3 direction)
{
    vec4 texel = textureCube(cube, direction);
#ifdef D22
    // 8-bit RGBE: the alpha holds a shared exponent.
    texel.rgb *= exp2(texel.a * 255.0 - 128.0);
#endif
    return texel.rgb;
}
#endif

// What a reflected ray sees: the environment, or on the floor its mirror image of the scene.
vec3 Environment(highp vec3 direction)
{
#ifdef D17
    return texture2DProj(uFRT, Projected(uFRM, direction)).rgb;
#elif defined(D38)
    return mix(CubeTexel(uEnT, direction), CubeTexel(uEnT2, direction), uCF);
#else
    return CubeTexel(uEnT, direction);
#endif
}

#ifdef D18
// The screen copy seen through the surface with normal n.
vec3 Refracted(highp vec3 V, highp vec3 n)
{
    float eta = uEta.x;
    float k = dot(V, n);
    highp vec3 direction = n * ((eta * k - sqrt(max(1.0 - eta * eta * (1.0 - k * k), 0.0))) * uEta.y) - V * eta;
    return texture2DProj(uRfrT, Projected(uRfrM, direction)).rgb;
}
#endif

#ifdef D9
// A microfacet normal of the rough surface for the uniform sample s, in the frame (Tn, Bn, N).
highp vec3 Microfacet(vec2 s, float roughness, vec2 axes, highp vec3 Tn, highp vec3 Bn, highp vec3 N)
{
    // log(0) would be -infinity.
    float s1 = max(s.x, 0.0001);
#ifdef D11
    float phi = atan(axes.y / axes.x * tan(2.0 * Pi * s.y + 0.5 * Pi));
    if (s.y >= 0.5)
        phi += Pi;
    vec2 scaled = vec2(cos(phi), sin(phi)) / axes;
    float tan2Theta = -log(s1) / dot(scaled, scaled);
#else
    float phi = 2.0 * Pi * s.y;
    float tan2Theta = -roughness * roughness * log(s1);
#endif
    float cosTheta = inversesqrt(1.0 + tan2Theta);
    float sinTheta = sqrt(max(1.0 - cosTheta * cosTheta, 0.0));
    return normalize(Tn * (sinTheta * cos(phi)) + Bn * (sinTheta * sin(phi)) + N * cosTheta);
}
#endif
#endif

void main()
{
#ifdef D21
    vec4 c = uDC;
#ifdef D6
    vec4 picture = texture2D(uDT, Transformed(vUV0, uDTM[0], uDTM[1]));
    if (picture.a <= 0.004)
        discard;
    c *= picture;
#endif
    gl_FragColor = c;
#else
    // 1. Beyond the clip plane.
#ifdef D16
    if (vClip < 0.0)
        discard;
#endif

#ifdef D17
    highp vec2 uv0 = vFloor.xy;
#elif defined(D0)
    highp vec2 uv0 = vUV0;
#else
    highp vec2 uv0 = vec2(0.0);
#endif
#ifdef D27
    highp vec2 uv1 = vUV1;
#else
    highp vec2 uv1 = uv0;
#endif

    // 2. The normal.
#ifdef D5
#ifdef D39
    {
        // Parallax: march the view ray through the height field in the bump texture's alpha, 16 steps down,
        // then 6 halvings around the crossing. Back faces march up from the bottom.
        bool backFace = !gl_FrontFacing;
        highp vec3 toSurface = -normalize(vToCamera);
        highp vec3 V = vec3(dot(toSurface, vTangent), dot(toSurface, vBitangent), dot(toSurface, vNormal));
        V.xy *= uBL / 16.0;
        V = normalize(V);
        V /= abs(V.z);
        highp vec3 stepAlong = V / 16.0;
        highp vec3 point = backFace ? vec3(BUMP_UV - V.xy, 0.0) : vec3(BUMP_UV, 1.0);
        for (int i = 0; i < 16; ++i) {
            float height = texture2D(uNmT, Transformed(point.xy, uNmTM[0], uNmTM[1])).a;
            if ((point.z < height) != backFace)
                break;
            point += stepAlong;
        }
        for (int i = 0; i < 6; ++i) {
            stepAlong *= 0.5;
            point -= stepAlong;
            float height = texture2D(uNmT, Transformed(point.xy, uNmTM[0], uNmTM[1])).a;
            if ((point.z > height) != backFace)
                point += stepAlong;
        }
        BUMP_UV = point.xy;
    }
#endif
    vec4 h = texture2D(uNmT, Transformed(BUMP_UV, uNmTM[0], uNmTM[1]));
    h.xyz = h.xyz * 2.0 - 1.0;
    h.xy *= uBL;
    highp vec3 N = normalize(vTangent * h.x + vBitangent * h.y + vNormal * h.z);
#else
    highp vec3 N = normalize(vNormal);
#endif
#ifdef D24
    if (!gl_FrontFacing)
        N = -N;
#endif

    // 3. The diffuse colour, lit by the irradiance (or on the floor by the ground shadow).
#ifdef D17
    vec4 groundShadow = texture2D(uFST, vToCamera.xy * uFSM.xy + uFSM.zw);
#endif
#ifdef D1
    vec4 c = uDC;
#ifdef D6
    vec4 d = texture2D(uDT, Transformed(DIFFUSE_UV, uDTM[0], uDTM[1]));
#ifdef D26
    c.rgb *= d.rgb;
#else
    d.rgb *= d.a;
    c *= d;
#endif
#endif
#ifdef D17
    c.rgb *= groundShadow.rgb;
#else
    vec3 irradiance = textureCube(uDEnT, -N).rgb;
#ifdef D38
    irradiance = mix(irradiance, textureCube(uDEnT2, -N).rgb, uCF);
#endif
    c.rgb *= irradiance * uEnC;
#endif
#else
    vec4 c = vec4(0.0);
#ifdef D17
    c.a = 1.0 - groundShadow.r;
#endif
#endif

    // 4. Emission.
#ifdef D3
    vec3 emission = uEC;
#ifdef D7
    vec4 e = texture2D(uET, Transformed(EMISSIVE_UV, uETM[0], uETM[1]));
    emission *= e.rgb * e.a;
#endif
    c.rgb += emission;
#endif

    // 5. Specular reflection, refraction and transmission.
#ifdef D2
    highp vec3 V = normalize(vToCamera);
    float k = dot(N, V);
    vec4 R = uRC;
#ifdef D8
    vec4 reflectionTexel = texture2D(uRT, Transformed(REFLECTION_UV, uRTM[0], uRTM[1]));
    reflectionTexel.rgb *= reflectionTexel.a;
    R *= reflectionTexel;
#endif
#ifdef D15
    float thickness = texture2D(uThT, Transformed(THICKNESS_UV, uThTM[0], uThTM[1])).r;
#else
    float thickness = 0.5;
#endif
    vec4 F = texture2D(uRfT, vec2(k, thickness));
#ifdef D9
    float roughness = uRoL;
#ifdef D10
    roughness *= texture2D(uRoT, Transformed(ROUGHNESS_UV, uRoTM[0], uRoTM[1])).r;
#endif
    highp vec3 Tn = normalize(vTangent - N * dot(vTangent, N));
#ifdef D11
    float anisotropy = uAL;
#ifdef D12
    anisotropy *= texture2D(uAT, Transformed(ANISOTROPY_UV, uATM[0], uATM[1])).r;
#endif
    roughness = max(roughness, 0.001);
    vec2 axes = vec2(roughness, min(roughness + anisotropy, 1.0));
#ifdef D13
    float angle = uAA;
#ifdef D14
    angle += texture2D(uAAT, Transformed(ANISOTROPY_ANGLE_UV, uAATM[0], uAATM[1])).r * 2.0 * Pi;
#endif
    Tn = Tn * cos(angle) + cross(N, Tn) * sin(angle);
#endif
#else
    vec2 axes = vec2(roughness);
#endif
    highp vec3 Bn = cross(Tn, N);
    // 16 directions from 8 noise texels, a different run of texels each frame.
    vec3 reflection = vec3(0.0);
#ifdef D18
    vec3 refraction = vec3(0.0);
#endif
    highp vec2 noiseAt = gl_FragCoord.xy / 16.0 + vec2(1.0 / 32.0, 1.0 / 32.0 + uFN / 128.0);
    for (int i = 0; i < 8; ++i) {
        vec4 noise = texture2D(uNoT, noiseAt);
        highp vec3 m1 = Microfacet(noise.xy, roughness, axes, Tn, Bn, N);
        highp vec3 m2 = Microfacet(noise.zw, roughness, axes, Tn, Bn, N);
        reflection += Environment(reflect(V, m1)) + Environment(reflect(V, m2));
#ifdef D18
        refraction += Refracted(V, m1) + Refracted(V, m2);
#endif
        noiseAt.x += 1.0 / 128.0;
    }
    reflection /= 16.0;
#ifdef D18
    refraction /= 16.0;
#endif
#else
    vec3 reflection = Environment(reflect(V, N));
#ifdef D18
    vec3 refraction = Refracted(V, N);
#endif
#endif
    reflection *= uEnC;
#if !defined(D18) && defined(D19)
    vec3 refraction = texture2D(uRfrT, gl_FragCoord.xy * uISS).rgb;
#endif
#if defined(D18) || defined(D19)
    // The copy already holds what lies behind: opaque, so that blending does not add the background again.
    c += vec4(refraction, 1.0) * (1.0 - c.a) * R.a;
#endif
    vec4 tc = uTC;
#ifdef D20
    tc.rgb *= texture2D(uTT, Transformed(TRANSMISSION_UV, uTTM[0], uTTM[1])).rgb;
    tc.a = dot(tc.rgb, vec3(0.212671, 0.715160, 0.072169));
#endif
    vec4 c2 = c * tc;
    c2.a += 1.0 - tc.a;
    c2 *= 1.0 - F.a;
    c = mix(c, c2, R.a);
    c += R * vec4(reflection, 1.0) * F;
#endif

    // 6. Baked light.
#ifdef D25
    c.rgb *= texture2D(uLMT, vLightmapUV).r;
#endif
    // 7. The layer's mask.
#ifdef D4
    c *= texture2D(uMT, Transformed(MASK_UV, uMTM[0], uMTM[1])).r;
#endif
    // 8. The diffuse picture's alpha masks the whole layer.
#if defined(D1) && defined(D6) && defined(D26)
    c *= d.a;
#endif
    // 9. Nothing left to draw; an emissive layer adds light even where its alpha is 0.
#if defined(D4) || defined(D6) || defined(D8)
#ifdef D3
    if (c.r + c.g + c.b + c.a <= 0.004)
        discard;
#else
    if (c.a <= 0.004)
        discard;
#endif
#endif
    // 10. Highlight.
#ifdef D23
    c.rgb = c.rgb * uHC.a + uHC.rgb * c.a;
#endif
    // 11. The floor fades out towards its rim.
#ifdef D17
    c *= max(1.0 - dot(vFloor.zw, vFloor.zw), 0.0);
#endif
    gl_FragColor = c;
#endif
}
