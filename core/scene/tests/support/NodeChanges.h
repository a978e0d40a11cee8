#pragma once

#include "IScene.h"

#include <QSignalSpy>

#include <vector>

// The kinds of change a spy on IScene::nodeChanged recorded for the node, in order.
inline std::vector<int> NodeChanges(const QSignalSpy& spy, const INode* node)
{
    std::vector<int> whats;
    for (const QList<QVariant>& change : spy) {
        if (change[0].value<const INode*>() == node)
            whats.push_back(change[1].value<eNodeChanged>());
    }
    return whats;
}
