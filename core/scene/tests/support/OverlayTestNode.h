#pragma once

#include "scene/Node.h"

// A node drawn over the view, as callouts and pictures are: it takes part in one picking pass, the front or the
// back one, and is chosen there when it lies nearer than the best so far at no lower priority.
class OverlayTestNode : public Node
{
    Q_OBJECT

public:
    OverlayTestNode(const QString& name, Scene* scene, bool backLayer, float depth, int priority = 0)
        : Node(name, scene), m_bBackLayer(backLayer), m_fDepth(depth), m_iPriority(priority)
    {
    }

    void PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                           bool backLayer) override
    {
        if (backLayer == m_bBackLayer && m_iPriority >= *priority && m_fDepth < *bestDistance) {
            chosen = this;
            *priority = m_iPriority;
            *bestDistance = m_fDepth;
            lastPoint = point;
        }
        Node::PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
    }

    glm::vec2 lastPoint{-1.0f};

private:
    bool m_bBackLayer;
    float m_fDepth;
    int m_iPriority;
};
