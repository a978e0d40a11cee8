#pragma once

#include "scene/Node.h"

// A plain node that counts what the scene and the tree do to it and may have content of its own, a box in
// its own coordinates that its bounding box always includes.
class ProbeNode : public Node
{
    Q_OBJECT

public:
    using Node::Node;

    void UpdateBoundingBox() override
    {
        ++boxUpdates;
        Node::UpdateBoundingBox();
        if (hasContent) {
            sBoundingBox box = GetBoundingBox();
            box.min = glm::min(box.min, content.min);
            box.max = glm::max(box.max, content.max);
            SetBoundingBox(box);
        }
    }
    void UpdateWorldMatrices() override
    {
        ++worldMatrixUpdates;
        Node::UpdateWorldMatrices();
    }
    void UpdateInstanceTransforms() override
    {
        ++instanceTransformUpdates;
        Node::UpdateInstanceTransforms();
    }
    void PropagateVisibility(bool ancestorsVisible) override
    {
        (ancestorsVisible ? propagatedVisible : propagatedHidden)++;
        Node::PropagateVisibility(ancestorsVisible);
    }

    void SetContent(const glm::vec3& min, const glm::vec3& max)
    {
        hasContent = true;
        content.min = min;
        content.max = max;
    }
    void ResetCounts()
    {
        boxUpdates = worldMatrixUpdates = instanceTransformUpdates = 0;
        propagatedVisible = propagatedHidden = 0;
    }

    bool hasContent = false;
    sBoundingBox content;
    int boxUpdates = 0;
    int worldMatrixUpdates = 0;
    int instanceTransformUpdates = 0;
    int propagatedVisible = 0;
    int propagatedHidden = 0;
};
