#pragma once

#include "SceneTypes.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <vector>

class IBooleanParameter;
class IGeometry;
class IIntegerParameter;
class IMaterial;

// The facet of a node that holds geometries (mesh nodes and decal nodes). It shares the node's lifetime
// and its destructor is protected: nothing is ever deleted through it. The node owns its geometries;
// parameter getters never return null.
class IMeshNode
{
public:
    // AddGeometry(material), then fills the new geometry's vertices and texture-coordinate set 0 from the
    // records and its indices from the list.
    virtual IGeometry* AddGeometryFromVertices(IMaterial* material, const std::vector<sImportVertex>& vertices,
                                               const std::vector<uint32_t>& indices) = 0;
    // Appends a new empty geometry with a new unique id and the material (the scene's default material when
    // null), without undo command or notification.
    virtual IGeometry* AddGeometry(IMaterial* material) = 0;
    // A decal node reports at most 1, or 2 when it is double-sided.
    virtual size_t GetGeometryCount() = 0;
    // The index must be below GetGeometryCount().
    virtual IGeometry* GetGeometry(size_t index) = 0;
    // The geometry's position in this node; -1 when it is not one of its geometries.
    virtual int GetGeometryIndex(IGeometry* geometry) = 0;
    virtual IIntegerParameter* GetRenderingPriorityParameter() = 0; // 91
    virtual IBooleanParameter* GetUsesLightmapParameter() = 0;      // 92
    virtual IBooleanParameter* GetCastsShadowsParameter() = 0;      // 93

protected:
    ~IMeshNode() = default;
};

Q_DECLARE_INTERFACE(IMeshNode, "com.mivo3.IMeshNode")
