#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "tools/SceneTool.h"
#include "tools/UpdatePivotCommand.h"

#include "IPivotParameters.h"
#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <vector>

class INode;
class Node;
class Scene;

// Pivot placement (see IPivotParameters.h): moves each node's origin to the minimum, centre or maximum of a box per
// axis while its geometries and child nodes keep their world place. Every placement starts from the state the tool
// found, measured with the boxes and world matrices of that state, under the pivot lock.
class PivotParameters final : public IPivotParameters, public SceneTool
{
public:
    enum eCalculate
    {
        EachNode = 0,
        SelectedNodes = 1,
        WholeScene = 2,
    };
    enum eAxisChoice
    {
        Minimum = 0,
        Center = 1,
        Maximum = 2,
    };

    // The nodes must be the scene's, each once (ListedToolNodes); places them with the defaults at once.
    PivotParameters(Scene* scene, const std::vector<Node*>& nodes);
    ~PivotParameters() override;

    IEnumParameter* GetCalculatePivotParameter() override;
    IBooleanParameter* GetIncludingChildrenNodesParameter() override;
    IEnumParameter* GetPivotXParameter() override;
    IEnumParameter* GetPivotYParameter() override;
    IEnumParameter* GetPivotZParameter() override;
    // One UpdatePivotCommand of the records whose nodes are in the scene; nothing once detached.
    void Accept() override;

    void OnParameterChanged(int id) override;

protected:
    void ForgetRecords() override;

private:
    // What the tool last wrote into each record's elements, so that closing restores only those still holding it.
    struct sWritten
    {
        bool written = false;
        glm::mat4 node{1.0f};
        std::vector<glm::mat4> children;
    };

    void Compute();
    void Restore();
    // Inside a pass: the record's elements that are in the scene, with a warning for each missing one.
    PivotElementFilter FindPresent();
    glm::vec3 Choose(const sBoundingBox& box) const;
    sBoundingBox NodeBox(const sPivotUpdate& record, const PivotElementFilter& present) const;

    std::vector<sPivotUpdate> m_records;
    std::vector<sWritten> m_written;
    EnumParameterImpl m_calculate;
    BooleanParameterImpl m_includingChildren;
    EnumParameterImpl m_pivotX;
    EnumParameterImpl m_pivotY;
    EnumParameterImpl m_pivotZ;
    bool m_bAccepted = false;
};
