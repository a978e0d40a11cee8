uniform vec4 uC;

void main()
{
    gl_FragColor = uC;
}
