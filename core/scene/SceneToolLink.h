#pragma once

#include <memory>
#include <vector>

class IGeometry;
class ILightmap;
class IPolygonReduction;
class Scene;

// What the scene knows of an open tool (core/tools): the scene keeps the links of its open tools and detaches them
// before its tree goes (Scene::Clear, the scene's destructor), so that no tool writes into elements that are gone.
class SceneToolLink
{
public:
    // Stops the tool's task and marks the tool detached: from then on it never touches the scene again, not even
    // to unregister. Called with the scene's list of tools locked, on the document's thread or on a load's worker
    // holding the scene lock.
    virtual void DetachFromScene() = 0;

protected:
    // The tool owns its link; nobody deletes it through the link.
    ~SceneToolLink() = default;
};

// The lightmap baker of the scene, defined with the tools; IScene::CreateLightmap hands it out.
std::unique_ptr<ILightmap> CreateLightmapTool(Scene* scene);
// The polygon reduction tool over the listed geometries; IScene::CreatePolygonReduction hands it out.
std::unique_ptr<IPolygonReduction> CreatePolygonReductionTool(Scene* scene, const std::vector<IGeometry*>& geometries);
