#pragma once

#include <QtGlobal>

// Chunk ids of the native scene file, below the root chunk (SceneFile::RootChunkId). The comment after an id
// names its own fields; "sub" marks a chunk that has subchunks.
namespace SceneChunk {

// Scene level.
constexpr quint32 LegacyMetadata = 0xFF000001; // u32 n, n bytes of QDataStream (Qt_4_6) map; read only
constexpr quint32 SceneName = 0xFF000002;      // string
constexpr quint32 Metadata = 0xFF000E00;       // u32 n, n bytes of compact JSON; scene, node and snapshot

// Settings, sub: flags u32, then the value chunks.
constexpr quint32 Settings = 0xFF000100;
constexpr quint32 BackgroundColor = 0xFF000101;               // color (+ texture slot)
constexpr quint32 EnvironmentColor = 0xFF000102;              // color (+ texture slot)
constexpr quint32 EnvironmentIntensity = 0xFF000103;          // f32 x 0.01
constexpr quint32 EnvironmentSize = 0xFF000105;               // f32
constexpr quint32 EnvironmentVerticalOffset = 0xFF000106;     // f32 x 0.01
constexpr quint32 EnvironmentHorizontalRotation = 0xFF000107; // f32
constexpr quint32 EnvironmentVerticalRotation = 0xFF000108;   // f32
constexpr quint32 EnvironmentBlur = 0xFF000109;               // f32 x 0.01
constexpr quint32 ShadowLevel = 0xFF000112;                   // f32 x 0.01
constexpr quint32 GlowLevel = 0xFF000113;                     // f32 x 0.01
constexpr quint32 GlowThreshold = 0xFF000114;                 // f32 x 0.01
constexpr quint32 BackgroundBlur = 0xFF000115;                // f32 x 0.01
constexpr quint32 BackgroundColor2 = 0xFF000116;              // color
constexpr quint32 WatermarkFile = 0xFF000120;                 // string; older files
constexpr quint32 WatermarkAlignment = 0xFF000121;            // u16; older files
constexpr quint32 WatermarkScale = 0xFF000122;                // f32; older files
constexpr quint32 FloorTextureScale = 0xFF000123;             // f32 x 0.01
constexpr quint32 StartSnapshot = 0xFF000124;                 // string
constexpr quint32 SnapshotDelay = 0xFF000125;                 // f32
constexpr quint32 StartupAnimations = 0xFF000126;             // u32 n, n records of 12 bytes
constexpr quint32 Lightmap = 0xFF000130;                      // PNG bytes

// Settings flags word.
constexpr quint32 SettingsBackgroundModeMask = 0xFF; // the reader applies bits 0-2
constexpr quint32 SettingsFloor = 1u << 8;
constexpr quint32 SettingsGlow = 1u << 9;
constexpr quint32 SettingsWatermark = 1u << 10;        // older files
constexpr quint32 SettingsWatermarkResizes = 1u << 11; // older files
constexpr quint32 SettingsFloorUsesEnvironment = 1u << 12;
constexpr quint32 SettingsLightmap = 1u << 13;
constexpr quint32 SettingsFloorStopsCamera = 1u << 14;
constexpr int SettingsViewportModeShift = 16; // two bits

// Texture slot inside a colour chunk, sub: u16 flags (bit 0 enabled, bit 1 inverted).
constexpr quint32 TextureSlot = 0xFF000701;
constexpr quint32 TextureFile = 0xFF000702;       // string
constexpr quint32 TextureCrop = 0xFF000703;       // four f32: left, top, right, bottom
constexpr quint32 TextureRepeat = 0xFF000704;     // vec2
constexpr quint32 TextureOffset = 0xFF000705;     // vec2
constexpr quint32 TextureRotation = 0xFF000706;   // f32, degrees
constexpr quint32 TextureWrap = 0xFF000707;       // two u16: x, y
constexpr quint32 TextureBrightness = 0xFF000708; // f32
constexpr quint32 TextureContrast = 0xFF000709;   // f32
constexpr quint32 TextureGamma = 0xFF00070A;      // f32
constexpr quint32 TextureFiltering = 0xFF00070B;  // u32, read from version 0x0105
constexpr quint16 TextureEnabled = 1u << 0;
constexpr quint16 TextureInverted = 1u << 1;

// Lists.
constexpr quint32 Materials = 0xFF000200;     // sub, no own fields
constexpr quint32 Material = 0xFF000201;      // material XML bytes
constexpr quint32 Snapshots = 0xFF000A00;     // u32 count, sub
constexpr quint32 CalloutStyles = 0xFF000D00; // u32 count, sub
constexpr quint32 Animations = 0xFF001500;    // u32 count, sub
constexpr quint32 Animation = 0xFF001501;     // u32 flags (bit 0 camera), f32 start, end, fps, string name, id
constexpr quint32 AnimationControlsCamera = 1u << 0;

// Callout style: u32 flags (CalloutStyleImpl's flags word), string name, string id; sub, every value chunk always.
constexpr quint32 CalloutStyleEntry = 0xFF000D01;
constexpr quint32 CalloutStyleTextColor = 0xFF000D02;           // color
constexpr quint32 CalloutStyleTextAlignment = 0xFF000D03;       // u32: 0 left, 1 centre, 2 right
constexpr quint32 CalloutStyleFont = 0xFF000D04;                // string family name, also one not installed
constexpr quint32 CalloutStyleFontSize = 0xFF000D05;            // f32
constexpr quint32 CalloutStylePadding = 0xFF000D06;             // vec2
constexpr quint32 CalloutStyleBackgroundColor = 0xFF000D07;     // color, alpha the opacity in percent
constexpr quint32 CalloutStyleBorderRadius = 0xFF000D08;        // f32
constexpr quint32 CalloutStyleLineWidth = 0xFF000D09;           // f32
constexpr quint32 CalloutStyleLineColor = 0xFF000D0A;           // color
constexpr quint32 CalloutStyleShadowColor = 0xFF000D0B;         // color
constexpr quint32 CalloutStyleShadowOffset = 0xFF000D0C;        // vec2
constexpr quint32 CalloutStyleShadowBlurRadius = 0xFF000D0D;    // f32
constexpr quint32 CalloutStyleShadowOutlineRadius = 0xFF000D0E; // f32

// Snapshot: u32 flags (the bits below), string name, string key (newer files); sub.
constexpr quint32 Snapshot = 0xFF000A01;
constexpr quint32 SnapshotState = 0xFF000A02;             // qCompress'd compact JSON of the state map
constexpr quint32 SnapshotPreview = 0xFF000A03;           // PNG bytes
constexpr quint32 SnapshotCrossfadeDuration = 0xFF000A04; // f32 seconds
constexpr quint32 SnapshotDuration = 0xFF000A05;          // f32 seconds
constexpr quint32 SnapshotNext = 0xFF000A06;              // string
constexpr quint32 SnapshotLightmap = 0xFF000A10;          // PNG bytes
constexpr quint32 SnapshotStartupAnimations = 0xFF000A11; // as StartupAnimations
constexpr quint32 SnapshotVisible = 1u << 0;
constexpr quint32 SnapshotHasCamera = 1u << 1;
constexpr quint32 SnapshotHasTransformations = 1u << 2;
constexpr quint32 SnapshotHasVisibility = 1u << 3;
constexpr quint32 SnapshotHasMaterials = 1u << 4;
constexpr quint32 SnapshotAffectsSelection = 1u << 5;
constexpr quint32 SnapshotHasLightmap = 1u << 6; // files before 0x0105: always on
constexpr quint32 SnapshotHasEnvironment = 1u << 7;
constexpr quint32 SnapshotHasBackground = 1u << 8;

// Camera, sub: u32 flags (bits 0-7 projection, 8 depth of field, 9 rotate, 10 zoom, 11 pan, 12 idle).
constexpr quint32 Camera = 0xFF000301;
constexpr quint32 CameraTarget = 0xFF000302;         // vec3
constexpr quint32 CameraAngles = 0xFF000303;         // vec3 yaw, pitch, roll in degrees
constexpr quint32 CameraDistance = 0xFF000304;       // f32
constexpr quint32 CameraFieldOfView = 0xFF000305;    // f32 degrees
constexpr quint32 CameraAspect = 0xFF000306;         // f32
constexpr quint32 CameraClipPlanes = 0xFF000307;     // vec2 near, far
constexpr quint32 CameraFocusDistance = 0xFF000308;  // f32
constexpr quint32 CameraFStop = 0xFF000309;          // f32
constexpr quint32 CameraBlades = 0xFF00030A;         // u32 (int32)
constexpr quint32 CameraBokehRotation = 0xFF00030B;  // f32 degrees
constexpr quint32 CameraGamma = 0xFF00030C;          // f32
constexpr quint32 CameraDistanceLimits = 0xFF00030D; // vec2
constexpr quint32 CameraYawLimits = 0xFF00030E;      // vec2
constexpr quint32 CameraPitchLimits = 0xFF00030F;    // vec2
constexpr quint32 CameraIdleDelay = 0xFF000310;      // f32 seconds
constexpr quint32 CameraIdleSpeed = 0xFF000311;      // f32 degrees per second
constexpr quint32 CameraSensitivity = 0xFF000312;    // f32 factor
constexpr quint32 CameraProjectionMask = 0xFF;
constexpr quint32 CameraDepthOfField = 1u << 8;
constexpr quint32 CameraRotate = 1u << 9;
constexpr quint32 CameraZoom = 1u << 10;
constexpr quint32 CameraPan = 1u << 11;
constexpr quint32 CameraIdle = 1u << 12;

// Animation tracks of one animation on a node or the camera: u32 count, string animation id, sub.
constexpr quint32 AnimationTracks = 0xFF001200;
// u32 type (bits 0-7, 1-13; bit 8 inverted), u32 n, n f32 times, n x c f32 values.
constexpr quint32 AnimationTrack = 0xFF001201;
constexpr quint32 TrackInverted = 1u << 8;

// Nodes: u32 flags (bit 0 visible, 1 TRS follows, 2 casts shadows, 3 uses lightmap), vec3 position, rotation,
// scale (or mat4 without bit 1), string name, string id (with bit 1); sub.
constexpr quint32 PlainNode = 0xFF000401;
constexpr quint32 MeshNode = 0xFF000402;
constexpr quint32 CalloutNode = 0xFF000406;
constexpr quint32 DecalNode = 0xFF000407;
constexpr quint32 ImageNode = 0xFF000408;
constexpr quint32 NoteNode = 0xFF000409;
constexpr quint32 FirstNode = PlainNode;
constexpr quint32 LastNode = NoteNode;
constexpr quint32 NodeVisible = 1u << 0;
constexpr quint32 NodeTransformFollows = 1u << 1;
constexpr quint32 NodeCastsShadows = 1u << 2;
constexpr quint32 NodeUsesLightmap = 1u << 3;
constexpr quint32 RenderingPriority = 0xFF000B01; // u32 (int32)

// Callout data: u32 type (bit 0 text); sub.
constexpr quint32 CalloutData = 0xFF000C01;
constexpr quint32 CalloutPicture = 0xFF000C02;            // colour chunk with texture slot; picture callouts
constexpr quint32 CalloutText = 0xFF000C03;               // string; text callouts
constexpr quint32 CalloutOffset = 0xFF000C04;             // vec2
constexpr quint32 CalloutScale = 0xFF000C07;              // f32
constexpr quint32 CalloutVisibilityAngle = 0xFF000C08;    // f32 degrees
constexpr quint32 CalloutStyle = 0xFF000C09;              // string style id; text callouts
constexpr quint32 CalloutVisibilityDistance = 0xFF000C0A; // f32

// Decal data: u32 flags (bit 0 double-sided); sub.
constexpr quint32 DecalData = 0xFF000F01;
constexpr quint32 DecalScale = 0xFF000F02;         // f32
constexpr quint32 DecalAngle = 0xFF000F03;         // f32 degrees
constexpr quint32 DecalPoint = 0xFF000F04;         // vec3, the parent's coordinates
constexpr quint32 DecalDirection = 0xFF000F05;     // vec3, the parent's coordinates
constexpr quint32 DecalLevelOfDetail = 0xFF000F06; // f32
constexpr quint32 DecalOffset = 0xFF000F07;        // f32
constexpr quint32 DecalDoubleSided = 1u << 0;

// Image data: u32 flags (bit 0 resize with the view, bit 1 send to back); sub.
constexpr quint32 ImageData = 0xFF001001;
constexpr quint32 ImageFile = 0xFF001002; // string
constexpr quint32 ImageResizes = 1u << 0;
constexpr quint32 ImageSendToBack = 1u << 1;

// Note data: u32, written 0 and ignored; sub.
constexpr quint32 NoteData = 0xFF001101;
constexpr quint32 NoteText = 0xFF001102;  // string
constexpr quint32 NoteStyle = 0xFF001103; // string style id

// Tap action inside the callout, image and note data.
constexpr quint32 TapSnapshot = 0xFF000C10;          // string
constexpr quint32 TapLink = 0xFF000C11;              // string URL
constexpr quint32 TapLinkTarget = 0xFF000C12;        // string
constexpr quint32 TapLoadDiffuseImage = 0xFF000C13;  // string material
constexpr quint32 TapLoadEmissiveImage = 0xFF000C14; // string material

// Geometry: u32 flags (0x103; bit 8 an id follows), u32 V, u32 I, string material, string id; sub.
constexpr quint32 Geometry = 0xFF000501;
constexpr quint32 GeometryIndices16 = 0xFF000502;    // stream of u16
constexpr quint32 GeometryIndices32 = 0xFF000503;    // stream of u32
constexpr quint32 GeometryPositions = 0xFF000504;    // stream of vec3
constexpr quint32 GeometryNormals = 0xFF000505;      // stream of vec3
constexpr quint32 GeometryUVSet0 = 0xFF000506;       // stream of vec2; sets 1-3 follow
constexpr quint32 GeometrySkeletonName = 0xFF000510; // string
constexpr quint32 GeometryBindMatrix = 0xFF000511;   // mat4, raw
constexpr quint32 GeometryJointIndices = 0xFF000512; // stream of 4 x u16
constexpr quint32 GeometryJointWeights = 0xFF000513; // stream of 4 x f32
constexpr quint32 GeometryWrittenFlags = 0x103;
constexpr quint32 GeometryIdFollows = 0x100;

// Skeleton: u32 J, string name; sub.
constexpr quint32 Skeleton = 0xFF001301;
constexpr quint32 SkeletonJointNames = 0xFF001302;   // J strings
constexpr quint32 SkeletonRestMatrices = 0xFF001303; // J mat4
constexpr quint32 SkeletonBindMatrices = 0xFF001304; // J mat4
// Skeletal animation: u32 K; sub.
constexpr quint32 SkeletalAnimation = 0xFF001401;
constexpr quint32 SkeletalJointNames = 0xFF001402;   // K strings
constexpr quint32 SkeletalTranslations = 0xFF001403; // u32 T, T f32 times, T x K vec3
constexpr quint32 SkeletalRotations = 0xFF001404;    // u32 R, R f32 times, R x K quaternions x, y, z, w
constexpr quint32 SkeletalScales = 0xFF001405;       // u32 S, S f32 times, S x K vec3

} // namespace SceneChunk
