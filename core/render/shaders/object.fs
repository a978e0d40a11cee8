uniform vec4 uColor;
varying vec3 vN;

void main()
{
    // A light fixed in world space; the shadowed side keeps 0.65 of the colour.
    vec3 light = normalize(vec3(1.0, -2.0, 3.0));
    float shade = dot(normalize(vN), light) * 0.35 + 0.65;
    gl_FragColor = vec4(uColor.rgb * shade, uColor.a);
}
