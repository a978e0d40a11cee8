/*
 * Saves the camera as one chunk and loads it back through an sCameraState. The projection and the
 * switches are packed into one flags field; the other values are subchunks, followed by the
 * animation tracks of the camera's node. The reader collects flags and values in a local state and
 * gives it to the camera in a single step at the end, while tracks go to the node as they are met.
 * In the check pass everything is read and the state is dropped.
 */
#include "app/scenefile/chunks/CameraChunks.h"

#include "app/scenefile/chunks/AnimationChunks.h"
#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/camera/Camera.h"
#include "scene/Scene.h"

#include <glm/glm.hpp>

namespace {

// The mask keeps the projection within its own bits, so an unexpected projection value cannot
// switch on one of the flags added below.
quint32 CameraFlags(const sCameraState& state)
{
    quint32 flags = quint32(state.projection) & SceneChunk::CameraProjectionMask;
    if (state.depthOfField)
        flags |= SceneChunk::CameraDepthOfField;
    if (state.rotationEnabled)
        flags |= SceneChunk::CameraRotate;
    if (state.zoomEnabled)
        flags |= SceneChunk::CameraZoom;
    if (state.panEnabled)
        flags |= SceneChunk::CameraPan;
    if (state.idleAnimation)
        flags |= SceneChunk::CameraIdle;
    return flags;
}

// One value chunk of the camera into the state; other chunks are left to the caller's CloseChunk.
void ReadCameraValue(SceneChunkReader& in, quint32 chunkId, sCameraState& state)
{
    // Each case assigns only its own fields, so a chunk that is absent leaves the initial value in
    // place and one that occurs twice counts with its last value.
    switch (chunkId) {
    case SceneChunk::CameraTarget:
        state.target = in.ReadVec3();
        break;
    // Yaw, pitch and roll travel as x, y and z; WriteCamera packs them in the same order.
    case SceneChunk::CameraAngles: {
        const glm::vec3 angles = in.ReadVec3();
        state.yaw = angles.x;
        state.pitch = angles.y;
        state.roll = angles.z;
        break;
    }
    case SceneChunk::CameraDistance:
        state.distance = in.ReadFloat();
        break;
    case SceneChunk::CameraFieldOfView:
        state.fov = in.ReadFloat();
        break;
    case SceneChunk::CameraAspect:
        state.aspect = in.ReadFloat();
        break;
    case SceneChunk::CameraClipPlanes: {
        const glm::vec2 planes = in.ReadVec2();
        state.nearZ = planes.x;
        state.farZ = planes.y;
        break;
    }
    case SceneChunk::CameraFocusDistance:
        state.focusDistance = in.ReadFloat();
        break;
    case SceneChunk::CameraFStop:
        state.fStop = in.ReadFloat();
        break;
    case SceneChunk::CameraBlades:
        // The count is signed in the state and unsigned in the file. WriteCamera casts through
        // qint32 as well, so even a negative number returns unchanged: -1 goes out as 0xFFFFFFFF
        // and comes back as -1.
        state.diaphragmBlades = qint32(in.ReadUint32());
        break;
    case SceneChunk::CameraBokehRotation:
        state.bokehRotation = in.ReadFloat();
        break;
    case SceneChunk::CameraGamma:
        state.gamma = in.ReadFloat();
        break;
    // In this and the other limit pairs x is the minimum and y the maximum, so a yaw range of -90
    // to 90 is stored as (-90, 90).
    case SceneChunk::CameraDistanceLimits: {
        const glm::vec2 limits = in.ReadVec2();
        state.minDistance = limits.x;
        state.maxDistance = limits.y;
        break;
    }
    case SceneChunk::CameraYawLimits: {
        const glm::vec2 limits = in.ReadVec2();
        state.minYaw = limits.x;
        state.maxYaw = limits.y;
        break;
    }
    case SceneChunk::CameraPitchLimits: {
        const glm::vec2 limits = in.ReadVec2();
        state.minPitch = limits.x;
        state.maxPitch = limits.y;
        break;
    }
    case SceneChunk::CameraIdleDelay:
        state.idleAnimationDelay = in.ReadFloat();
        break;
    case SceneChunk::CameraIdleSpeed:
        state.idleAnimationSpeed = in.ReadFloat();
        break;
    case SceneChunk::CameraSensitivity:
        state.sensitivity = in.ReadFloat();
        break;
    default:
        break;
    }
}

} // namespace

void WriteCamera(sSceneWriting& writing, Scene& scene)
{
    Camera& camera = scene.GetCameraImpl();
    // One copy of the state feeds the flags and all value chunks, so they describe the same
    // moment.
    const sCameraState state = camera.GetState();
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::Camera);
    out.WriteUint32(CameraFlags(state));
    out.EndChunkData();
    out.WriteVec3Chunk(SceneChunk::CameraTarget, state.target);
    out.WriteVec3Chunk(SceneChunk::CameraAngles, glm::vec3(state.yaw, state.pitch, state.roll));
    out.WriteFloatChunk(SceneChunk::CameraDistance, state.distance);
    out.WriteFloatChunk(SceneChunk::CameraFieldOfView, state.fov);
    out.WriteFloatChunk(SceneChunk::CameraAspect, state.aspect);
    out.WriteVec2Chunk(SceneChunk::CameraClipPlanes, glm::vec2(state.nearZ, state.farZ));
    out.WriteFloatChunk(SceneChunk::CameraFocusDistance, state.focusDistance);
    out.WriteFloatChunk(SceneChunk::CameraFStop, state.fStop);
    out.WriteUint32Chunk(SceneChunk::CameraBlades, quint32(qint32(state.diaphragmBlades)));
    out.WriteFloatChunk(SceneChunk::CameraBokehRotation, state.bokehRotation);
    out.WriteFloatChunk(SceneChunk::CameraGamma, state.gamma);
    out.WriteVec2Chunk(SceneChunk::CameraDistanceLimits, glm::vec2(state.minDistance, state.maxDistance));
    out.WriteVec2Chunk(SceneChunk::CameraYawLimits, glm::vec2(state.minYaw, state.maxYaw));
    out.WriteVec2Chunk(SceneChunk::CameraPitchLimits, glm::vec2(state.minPitch, state.maxPitch));
    out.WriteFloatChunk(SceneChunk::CameraIdleDelay, state.idleAnimationDelay);
    out.WriteFloatChunk(SceneChunk::CameraIdleSpeed, state.idleAnimationSpeed);
    out.WriteFloatChunk(SceneChunk::CameraSensitivity, state.sensitivity);
    // The tracks must be written before EndChunk, since ReadCamera looks for them among the
    // camera's own subchunks.
    WriteNodeTracks(writing, camera.GetNodeImpl());
    out.EndChunk();
}

void ReadCamera(sSceneReading& reading)
{
    SceneChunkReader& in = reading.in;
    Scene* scene = SceneToApply(reading);
    // What every value chunk the file lacks stands for.
    sCameraState state = InitCameraState(glm::vec3(0.0f), 0.0f);
    const quint32 flags = in.ReadUint32();
    // A loaded camera is always perspective, whatever projection was saved.
    state.projection = CameraProjectionPerspective;
    // Unlike the value chunks, the switches do not fall back on the initial state: a cleared bit
    // sets its switch to false.
    state.depthOfField = (flags & SceneChunk::CameraDepthOfField) != 0;
    state.rotationEnabled = (flags & SceneChunk::CameraRotate) != 0;
    state.zoomEnabled = (flags & SceneChunk::CameraZoom) != 0;
    state.panEnabled = (flags & SceneChunk::CameraPan) != 0;
    state.idleAnimation = (flags & SceneChunk::CameraIdle) != 0;

    // Null in the check pass, where ReadNodeTracks still reads the tracks but has no node to put
    // them in.
    Node* node = scene ? &scene->GetCameraImpl().GetNodeImpl() : nullptr;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 chunkId = in.OpenChunk();
        if (chunkId == SceneChunk::AnimationTracks)
            ReadNodeTracks(reading, node);
        else
            ReadCameraValue(in, chunkId, state);
        // Also moves past chunks that ReadCameraValue does not know and left unread.
        in.CloseChunk();
    }
    // Applied only after the loop, so the camera gets related values such as the distance and its
    // limits together, and the order of the chunks in the file does not matter.
    if (scene)
        scene->GetCameraImpl().ApplyState(state);
}
