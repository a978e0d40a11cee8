// Shaded gizmo solids. uNM is the inverse model matrix: its columns against the normal give the world normal.
attribute vec4 aP;
attribute vec3 aN;
uniform mat4 uMVPM;
uniform mat4 uNM;
varying vec3 vN;

void main()
{
    vN = vec3(dot(uNM[0].xyz, aN), dot(uNM[1].xyz, aN), dot(uNM[2].xyz, aN));
    gl_Position = uMVPM * aP;
}
