#pragma once

#include <memory>
#include <vector>

class IEditNormals;
class IGeometry;
class ILightmap;
class INode;
class IOrderTriangles;
class IPivotParameters;
class IPolygonReduction;
class IUVMapping;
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

// The pivot placement and UV mapping tools for IScene::CreatePivotParameters and IScene::CreateUVMapping. Each
// takes any list: what does not belong to the scene's tree is left out with one warning giving the number.
std::unique_ptr<IPivotParameters> CreatePivotTool(Scene* scene, const std::vector<INode*>& nodes);
std::unique_ptr<IUVMapping> CreateUVMappingTool(Scene* scene, const std::vector<IGeometry*>& geometries);

// The normals and triangle-order tools for the listed geometries, defined with the tools; IScene::CreateEditNormals
// and IScene::CreateOrderTriangles hand them out. Each leaves out what a tool may not edit, with one warning.
std::unique_ptr<IEditNormals> CreateEditNormalsTool(Scene* scene, const std::vector<IGeometry*>& geometries);
std::unique_ptr<IOrderTriangles> CreateOrderTrianglesTool(Scene* scene, const std::vector<IGeometry*>& geometries);

// The polygon reduction tool over the listed geometries; IScene::CreatePolygonReduction hands it out.
std::unique_ptr<IPolygonReduction> CreatePolygonReductionTool(Scene* scene, const std::vector<IGeometry*>& geometries);
