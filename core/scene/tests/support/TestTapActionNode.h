#pragma once

#include "scene/annotations/TapActionNode.h"

#include <vector>

// The smallest annotation kind: it does what every subclass must (the visibility update at the end of its
// constructor and first thing for every parameter id) and records the ids it was told about.
class TestTapActionNode : public TapActionNode
{
    Q_OBJECT

public:
    TestTapActionNode(const QString& name, Scene* scene) : TapActionNode(name, scene)
    {
        UpdateActionParameterVisibility();
    }

    void OnParameterChanged(int id) override
    {
        UpdateActionParameterVisibility();
        changedIds.push_back(id);
        TapActionNode::OnParameterChanged(id);
    }

    std::vector<int> changedIds;
};
