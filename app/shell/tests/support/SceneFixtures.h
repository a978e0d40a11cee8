#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <glm/vec3.hpp>

#include <memory>

class ICoreInstance;
class IMaterial;
class IMeshNode;

// Native scene files for the program checks, written and read through the test program's own application, which
// the first call initialises (no log) with its plug-ins.

// An empty document of the test program's application; null when the application is not the program's.
std::unique_ptr<ICoreInstance> CreateDocument();

// A cube geometry of the node with the material (the default when null), four vertices a face, its faces
// counter-clockwise seen from outside, or clockwise; false when the node refused it.
bool AddCubeGeometry(IMeshNode& node, IMaterial* material, const glm::vec3& centre, float halfSize, bool clockwise);

// A scene whose root holds the group, which holds the mesh node with one triangle.
void WriteScene(const QString& path, const QString& groupName, const QString& meshName);

// The house scene's plain background and the flat colour of its cube, as the program shows them (within 2/255).
constexpr QRgb HouseBackgroundColor = qRgb(30, 60, 90);
constexpr QRgb HouseCubeColor = qRgb(230, 160, 40);

// "house": the mesh node "Cube", the root's only child, whose one geometry uses the material "Glow" of one layer that
// only emits HouseCubeColor, over the plain background HouseBackgroundColor, with no environment picture, floor or
// glow. The camera looks level at the origin, and the cube floats above it, in the upper half of the view.
void WriteHouseScene(const QString& path);

// "cube": the mesh node "Cube", the root's only child, a 2-unit cube about the origin with one geometry of the
// default material, seen by the default camera (yaw 270, pitch 10) turned to the origin from the distance below.
constexpr float CubeSceneCameraDistance = 8.0f;
void WriteCubeScene(const QString& path);

// The cube scene over the plain background CubeBackgroundColor without a floor, so that a picture of the window shows
// where the view lies, with the camera's yaw at 270 and its sensitivity at 100 %.
constexpr QRgb CubeBackgroundColor = qRgb(40, 80, 120);
void WritePlainCubeScene(const QString& path);

// The names of every node below the root of the scene file, parents before children; empty when it does not load.
QStringList SceneNodeNames(const QString& path);
