#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class ICoreInstance;

// Native scene files for the program checks, written and read through the test program's own application, which
// the first call initialises (no log) with its plug-ins.

// An empty document of the test program's application; null when the application is not the program's.
std::unique_ptr<ICoreInstance> CreateDocument();

// A scene whose root holds the group, which holds the mesh node with one triangle.
void WriteScene(const QString& path, const QString& groupName, const QString& meshName);

// The names of every node below the root of the scene file, parents before children; empty when it does not load.
QStringList SceneNodeNames(const QString& path);
