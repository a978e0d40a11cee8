// Every material variant; switch Dn is feature bit n of the program mask. Callouts (D21) pass their quad
// through; the floor (D17) is a flat quad in the plane z = 0; everything else goes through the normal matrix and,
// with D40, the skin. The ES prologue makes mediump the default here too, so positions ask for highp.
attribute highp vec4 aP;
uniform highp mat4 uMVPM;
#ifdef D21
attribute highp vec2 aTC0;
varying highp vec2 vUV0;
#else
attribute highp vec3 aN;
uniform highp mat4 uMM;
uniform highp mat3 uNM;
uniform highp vec3 uCP;
varying highp vec3 vNormal;
varying highp vec3 vToCamera;
#if defined(D5) || defined(D9)
attribute highp vec3 aT;
attribute highp vec3 aB;
varying highp vec3 vTangent;
varying highp vec3 vBitangent;
#endif
#ifdef D17
// xy: the floor texture coordinate, zw: the position on the floor quad (its rim at length 1).
varying highp vec4 vFloor;
#elif defined(D0)
attribute highp vec2 aTC0;
varying highp vec2 vUV0;
#endif
#ifdef D27
attribute highp vec2 aTC1;
varying highp vec2 vUV1;
#endif
#ifdef D25
attribute highp vec2 aTC3;
varying highp vec2 vLightmapUV;
#endif
#ifdef D16
uniform highp vec4 uClP;
varying highp float vClip;
#endif
#if defined(D40) && !defined(D17)
attribute highp vec4 aJI;
attribute highp vec4 aJW;
uniform highp mat4 uGBT;
uniform highp mat4 uSM[128];
#endif
#endif

void main()
{
#ifdef D21
    gl_Position = uMVPM * aP;
    vUV0 = aTC0;
#else
#ifdef D17
    highp vec4 position = aP;
    vNormal = vec3(0.0, 0.0, 1.0);
#if defined(D5) || defined(D9)
    vTangent = vec3(1.0, 0.0, 0.0);
    vBitangent = vec3(0.0, 1.0, 0.0);
#endif
#else
#ifdef D40
    // The weights end at the first 0; a vertex without weights keeps its bind pose. Joint indices come from
    // files: an index past the array must not reach the driver.
    highp mat4 skin = mat4(1.0);
    if (aJW.x != 0.0) {
        skin = mat4(0.0);
        for (int i = 0; i < 4; ++i) {
            if (aJW[i] == 0.0)
                break;
            skin += uSM[int(clamp(aJI[i], 0.0, 127.0))] * aJW[i];
        }
    }
    highp mat4 bind = skin * uGBT;
    highp vec4 position = bind * aP;
    highp vec3 normal = (bind * vec4(aN, 0.0)).xyz;
#if defined(D5) || defined(D9)
    highp vec3 tangent = (bind * vec4(aT, 0.0)).xyz;
    highp vec3 bitangent = (bind * vec4(aB, 0.0)).xyz;
#endif
#else
    highp vec4 position = aP;
    highp vec3 normal = aN;
#if defined(D5) || defined(D9)
    highp vec3 tangent = aT;
    highp vec3 bitangent = aB;
#endif
#endif
    // uNM is the inverse of the model's 3x3; a row vector times it applies its transpose.
    vNormal = normal * uNM;
#if defined(D5) || defined(D9)
    vTangent = tangent * uNM;
    vBitangent = bitangent * uNM;
#endif
#endif
    gl_Position = uMVPM * position;
    highp vec4 world = uMM * position;
    vToCamera = uCP - world.xyz;
#ifdef D17
    vFloor = vec4(world.xy * 0.05, aP.xy);
#elif defined(D0)
    vUV0 = aTC0;
#endif
#ifdef D27
    vUV1 = aTC1;
#endif
#ifdef D25
    vLightmapUV = aTC3;
#endif
#ifdef D16
    vClip = dot(world, uClP);
#endif
#endif
}
