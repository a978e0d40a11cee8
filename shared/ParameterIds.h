#pragma once

// The id space of parameters, 1 to 250. Every owner kind picks literal ids from its own block, and every
// instance of that kind reuses the block; one owner may give several parameters the same id (a texture's
// four crop values share one). The id is what IParameterOwner::OnParameterChanged receives, the number in
// the undo text "Set parameter %1" and the undo command's merge id, so a new parameter takes a free id
// from its owner's block and never one from another block.

struct sParameterIdBlock
{
    int first;
    int last; // inclusive

    constexpr bool Contains(int id) const { return id >= first && id <= last; }
};

namespace ParameterIds {

constexpr sParameterIdBlock All{1, 250};

constexpr sParameterIdBlock Scene{1, 29};
constexpr sParameterIdBlock Camera{31, 59};
constexpr sParameterIdBlock Animation{61, 67};
constexpr sParameterIdBlock Snapshot{69, 83};
constexpr sParameterIdBlock Node{85, 90};
constexpr sParameterIdBlock MeshNode{91, 93};
constexpr sParameterIdBlock DecalNode{94, 98};
constexpr sParameterIdBlock ImageNode{99, 105};
// The tap action has two blocks: the second holds its picture-loading target.
constexpr sParameterIdBlock TapAction{106, 109};
constexpr sParameterIdBlock TapActionLoadImage{129, 130};
constexpr sParameterIdBlock CalloutNode{112, 124};
constexpr sParameterIdBlock CalloutStyle{132, 152};
constexpr sParameterIdBlock NoteNode{153, 157};
// 170 and 172 announce changes of a whole material; they name no parameter.
constexpr sParameterIdBlock Material{170, 174};
constexpr sParameterIdBlock MaterialLayer{176, 202};
constexpr sParameterIdBlock Texture{204, 219};
constexpr sParameterIdBlock IndexOfRefraction{220, 223};
constexpr sParameterIdBlock FitToView{224, 227};
constexpr sParameterIdBlock UVMapping{228, 235};
constexpr sParameterIdBlock EditNormals{236, 240};
constexpr sParameterIdBlock PivotParameters{241, 245};
constexpr sParameterIdBlock OrderTriangles{246, 246};
constexpr sParameterIdBlock PolygonReduction{247, 248};
constexpr sParameterIdBlock Lightmap{249, 250};

// Ids inside the blocks that are not an ordinary parameter of their owner.
constexpr int NodeMetadata = 86;     // edits of a node's metadata map (IMetadata::SetMetadata)
constexpr int ImageNodeTexture = 99; // the image node's texture, which owns the picture's file name
// Whole-material notifications of IMaterialManager::materialChanged.
constexpr int MaterialContentReplaced = 170;
constexpr int MaterialLayersChanged = 172;

// The parameters, by owner. ISceneProperties.h, INode.h and the other interfaces say what each one holds.
constexpr int SceneName = 1;
constexpr int SceneBackgroundMode = 2;
constexpr int SceneBackgroundColor = 3;
constexpr int SceneBackgroundColor2 = 4;
constexpr int SceneBackgroundBlur = 5;
constexpr int SceneEnvironmentColor = 6;
constexpr int SceneEnvironmentIntensity = 7;
constexpr int SceneEnvironmentSize = 8;
constexpr int SceneEnvironmentBlur = 9;
constexpr int SceneEnvironmentVerticalOffset = 10;
constexpr int SceneEnvironmentHorizontalRotation = 11;
constexpr int SceneEnvironmentVerticalRotation = 12;
constexpr int SceneViewportMode = 13;
// 14 is free: no scene parameter has it.
constexpr int SceneFloorEnabled = 15;
constexpr int SceneFloorObstacle = 16;
constexpr int SceneShadowLevel = 17;
constexpr int SceneBackgroundFloorEnabled = 18;
constexpr int SceneBackgroundFloorScale = 19;
constexpr int SceneLightmapEnabled = 20;
constexpr int SceneGlowEnabled = 21;
constexpr int SceneGlowLevel = 22;
constexpr int SceneGlowThreshold = 23;
constexpr int SceneStartSnapshot = 24;
constexpr int SceneSnapshotDelay = 25;
constexpr int SceneAnimationEnabled = 26;
constexpr int SceneAnimationLooped = 27;
constexpr int SceneCanSetAnimationKeyframe = 28;
constexpr int SceneCanDeleteAnimationKeyframe = 29;

// 30 is no parameter: the camera reacts to it after a whole state was applied.
constexpr int CameraStateApplied = 30;
constexpr int CameraTarget = 31;
constexpr int CameraDistance = 32;
constexpr int CameraYaw = 33;
constexpr int CameraPitch = 34;
constexpr int CameraRoll = 35;
constexpr int CameraProjection = 36;
constexpr int CameraFieldOfView = 37;
constexpr int CameraAspect = 38;
constexpr int CameraSensitivity = 39;
constexpr int CameraNearZ = 40;
constexpr int CameraFarZ = 41;
constexpr int CameraDepthOfField = 42;
constexpr int CameraFStop = 43;
constexpr int CameraFocusDistance = 44;
constexpr int CameraDiaphragmBlades = 45;
constexpr int CameraBokehRotation = 46;
constexpr int CameraGamma = 47;
constexpr int CameraRotationEnabled = 48;
constexpr int CameraZoomEnabled = 49;
constexpr int CameraPanEnabled = 50;
constexpr int CameraMinDistance = 51;
constexpr int CameraMaxDistance = 52;
constexpr int CameraMinYaw = 53;
constexpr int CameraMaxYaw = 54;
constexpr int CameraMinPitch = 55;
constexpr int CameraMaxPitch = 56;
constexpr int CameraIdleAnimation = 57;
constexpr int CameraIdleAnimationDelay = 58;
constexpr int CameraIdleAnimationSpeed = 59;

constexpr int AnimationName = 61;
constexpr int AnimationStartFrame = 63;
constexpr int AnimationEndFrame = 64;
constexpr int AnimationFrame = 65;
constexpr int AnimationFps = 66;
constexpr int AnimationControlsCamera = 67;

// 68 and 70 are no parameters: a snapshot's stored state with its preview, and its metadata.
constexpr int SnapshotState = 68;
constexpr int SnapshotName = 69;
constexpr int SnapshotMetadata = 70;
constexpr int SnapshotVisible = 71;
constexpr int SnapshotHasCameraState = 72;
constexpr int SnapshotHasVisibility = 73;
constexpr int SnapshotHasTransformations = 74;
constexpr int SnapshotHasAssignedMaterials = 75;
constexpr int SnapshotHasLightmap = 76;
constexpr int SnapshotAffectsSelection = 77;
constexpr int SnapshotHasEnvironment = 78;
constexpr int SnapshotHasBackground = 79;
constexpr int SnapshotCrossfadeDuration = 80;
constexpr int SnapshotCrossfadeExponent = 81;
constexpr int SnapshotDuration = 82;
constexpr int SnapshotNext = 83;

constexpr int NodeName = 85;
constexpr int NodeVisibility = 87;
constexpr int NodePosition = 88;
constexpr int NodeRotation = 89;
constexpr int NodeScale = 90;

constexpr int MeshNodeRenderingPriority = 91;
constexpr int MeshNodeUsesLightmap = 92;
constexpr int MeshNodeCastsShadows = 93;

constexpr int DecalScale = 94;
constexpr int DecalAngle = 95;
constexpr int DecalOffset = 96;
constexpr int DecalLevelOfDetail = 97;
constexpr int DecalDoubleSided = 98;

// ImageNodeTexture (99) above.
constexpr int ImageNodePosition = 100;
constexpr int ImageNodeScale = 101;
constexpr int ImageNodeAngle = 102;
constexpr int ImageNodeResizeWithViewport = 103;
constexpr int ImageNodeSendToBack = 104;
constexpr int ImageNodeRenderingPriority = 105;

constexpr int TapActionType = 106;
constexpr int TapActionTargetSnapshot = 107;
constexpr int TapActionUrl = 108;
constexpr int TapActionLinkTarget = 109;
constexpr int TapActionMaterial = 129;
constexpr int TapActionTextureSlot = 130;

constexpr int CalloutType = 112;
constexpr int CalloutImage = 113;
constexpr int CalloutOffset = 114;
constexpr int CalloutAnchor = 115;
constexpr int CalloutScale = 116;
constexpr int CalloutVisibilityAngle = 117;
constexpr int CalloutVisibilityDistance = 118;
constexpr int CalloutFixedSize = 119;
constexpr int CalloutRenderingPriority = 120;
constexpr int CalloutText = 121;
constexpr int CalloutStyleChoice = 122;
// The callout's own textures: its painted label and its leader line's profile.
constexpr int CalloutLabelTexture = 123;
constexpr int CalloutLeaderTexture = 124;

constexpr int CalloutStyleName = 132;
constexpr int CalloutStyleFont = 133;
constexpr int CalloutStyleFontSize = 134;
constexpr int CalloutStyleFontBold = 135;
constexpr int CalloutStyleFontItalic = 136;
constexpr int CalloutStyleTextColor = 137;
constexpr int CalloutStyleTextAlignment = 138;
constexpr int CalloutStylePadding = 139;
constexpr int CalloutStyleShadowEnabled = 140;
constexpr int CalloutStyleShadowColor = 141;
constexpr int CalloutStyleShadowOffset = 142;
constexpr int CalloutStyleShadowBlurRadius = 143;
constexpr int CalloutStyleShadowOutlineRadius = 144;
constexpr int CalloutStyleBackgroundEnabled = 145;
constexpr int CalloutStyleBackgroundColor = 146;
constexpr int CalloutStyleBackgroundOpacity = 147;
constexpr int CalloutStyleBorderRadius = 148;
constexpr int CalloutStyleBorderEnabled = 149;
constexpr int CalloutStyleLeaderLineEnabled = 150;
constexpr int CalloutStyleLineWidth = 151;
constexpr int CalloutStyleLineColor = 152;

constexpr int NoteText = 153;
constexpr int NoteStyle = 154;
constexpr int NotePosition = 155;
constexpr int NoteRenderingPriority = 156;
// The note's painted picture.
constexpr int NoteTexture = 157;

constexpr int MaterialName = 171;
constexpr int MaterialDoubleSided = 173;
constexpr int MaterialForceExport = 174;

constexpr int MaterialLayerName = 176;
constexpr int MaterialLayerEnabled = 177;

constexpr int TextureFileName = 205;
constexpr int TextureRepeat = 207;
constexpr int TextureOffset = 208;

constexpr int FitToViewJustSelectedObjects = 224;
constexpr int FitToViewIncludingChildrenObjects = 225;
constexpr int FitToViewKeepAspect = 226;
constexpr int FitToViewPadding = 227;

// The UV mapping tool: the mapping and the fit share 228, so either recomputes the same way; 229 stays unused.
constexpr int UVMappingMapping = 228;
constexpr int UVMappingFitTo = 228;
constexpr int UVMappingUVSet = 230;
constexpr int UVMappingFlipU = 231;
constexpr int UVMappingFlipV = 232;
constexpr int UVMappingNormalize = 233;
constexpr int UVMappingScale = 234;
constexpr int UVMappingRepeat = 235;

// The normals tool: calculate, make edges ("Hard", "Soft", "Auto"), the largest soft angle, and the two flips.
constexpr int EditNormalsCalculate = 236;
constexpr int EditNormalsMakeEdges = 237;
constexpr int EditNormalsMaxSoftAngle = 238;
constexpr int EditNormalsFlipNormals = 239;
constexpr int EditNormalsFlipFacing = 240;

// The pivot placement tool.
constexpr int PivotCalculate = 241;
constexpr int PivotIncludingChildren = 242;
constexpr int PivotX = 243;
constexpr int PivotY = 244;
constexpr int PivotZ = 245;

// Triangle ordering's one rule, "Inside first, outside last".
constexpr int OrderTrianglesOrder = 246;

// Polygon reduction: the share of vertices kept (percent) and the vertex cap.
constexpr int PolygonReductionLevelOfDetail = 247;
constexpr int PolygonReductionMaxVertexCount = 248;

// The lightmap baker's options: the atlas side and the rays per texel.
constexpr int LightmapResolution = 249;
constexpr int LightmapQuality = 250;

} // namespace ParameterIds
