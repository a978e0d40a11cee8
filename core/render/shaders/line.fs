uniform vec4 uColor;
// Dashes per line length, pattern offset; (0, 0) draws solid.
uniform vec2 uDash;
varying float vX;

void main()
{
    if (fract(vX * uDash.x + uDash.y) >= 0.5)
        discard;
    gl_FragColor = uColor;
}
