// Screen lines on the line quad: x runs from 0 at the start to 1 at the end.
attribute vec4 aP;
uniform mat4 uMVPM;
varying float vX;

void main()
{
    vX = aP.x;
    gl_Position = uMVPM * aP;
}
