#pragma once

#include <QJsonObject>

class IAnimation;
class ICalloutStyle;
class ICamera;
class IIndexOfRefraction;
class IMaterial;
class IMaterialLayer;
class ISceneElement;
class ISnapshot;
class ITexture;

// The JSON descriptions of the document's elements that the inspection tools answer with; their keys are the ones
// the editing tools take back. Each is built anew from the element's parameters and changes nothing. Numbers are the
// values the panels show: single-precision values widened to double, percentages in percent (sensitivity included),
// angles in degrees. Colours are ColorToHexString texts; options are their index or a fixed lower-case name.
// Call them on the document's thread, with the element alive for the call.

// "id" and "type" "camera", "projection" ("perspective" or "orthographic"), "target", "distance", "yaw", "pitch",
// "roll", "fov", "aspect", "near_z", "far_z" and "sensitivity".
QJsonObject CameraToJson(ICamera* camera);

// "type" ("scalar", "complex" or "measured"), "n", "k" and "filename".
QJsonObject IndexOfRefractionToJson(IIndexOfRefraction* ior);

// The texture's 16 settings; an empty object for a null texture or one without a picture loaded.
QJsonObject TextureToJson(ITexture* texture);

// The layer's 22 values, then a "<slot>_texture" key for each of the eight texture slots whose texture holds a
// picture. The textures of the mask and of the thin-film thickness are not described.
QJsonObject MaterialLayerToJson(IMaterialLayer* layer);

// "id" (the GUID text) and "name"; unless brief, also "double_sided" and "layers" in layer order.
QJsonObject MaterialToJson(IMaterial* material, bool brief);

// The element and its subtree of nodes: "name", "type"; "id" and "visible" only below the root; "geometries" of a
// mesh or decal node that has any, each {"id", "name", "material"} with the material's name; "children" only when
// there are child nodes. No key ever holds an empty array.
QJsonObject NodeToJson(ISceneElement* element);

// The style's 21 values in parameter order, without an id; "font" is the index of the chosen font.
QJsonObject CalloutStyleToJson(ICalloutStyle* style);

// The snapshot's name, flags and timing, without an id; "camera" holds the stored camera exactly when the stored
// state has one, whatever "has_camera_state" (whether applying restores it) says.
QJsonObject SnapshotToJson(ISnapshot* snapshot);

// "id", "name", "frame", "start_frame", "end_frame", "fps" and "controls_camera".
QJsonObject AnimationToJson(IAnimation* animation);
