// Flat colour, optionally skinned by up to four joints per vertex.
attribute vec4 aP;
uniform mat4 uMVPM;
#ifdef SKINNING
attribute vec4 aJI;
attribute vec4 aJW;
uniform mat4 uGBT;
uniform mat4 uSM[128];

// Joint indices come from files: an index past the array must not reach the driver.
mat4 JointMatrix(float index)
{
    return uSM[int(clamp(index, 0.0, 127.0))];
}
#endif

void main()
{
#ifdef SKINNING
    // The weights end at the first 0; a vertex without weights keeps its bind position.
    mat4 skin = mat4(1.0);
    if (aJW.x != 0.0) {
        skin = JointMatrix(aJI.x) * aJW.x;
        if (aJW.y != 0.0) {
            skin += JointMatrix(aJI.y) * aJW.y;
            if (aJW.z != 0.0) {
                skin += JointMatrix(aJI.z) * aJW.z;
                if (aJW.w != 0.0)
                    skin += JointMatrix(aJI.w) * aJW.w;
            }
        }
    }
    gl_Position = uMVPM * (skin * (uGBT * aP));
#else
    gl_Position = uMVPM * aP;
#endif
}
