#pragma once

#include "StartupAnimation.h"

#include <QUndoCommand>

#include <vector>

class StartupAnimationsImpl;

// Replaces a start-up list; undo sets the list it held before. Empty text, never merges, no notification. Both
// directions run under the scene's lock of the animations' kind.
class SetStartupAnimationsCommand : public QUndoCommand
{
public:
    SetStartupAnimationsCommand(StartupAnimationsImpl* target, const std::vector<sStartupAnimation>& newList,
                                const std::vector<sStartupAnimation>& oldList);
    ~SetStartupAnimationsCommand() override;

    void undo() override;
    void redo() override;

private:
    void Assign(const std::vector<sStartupAnimation>& list);

    StartupAnimationsImpl* m_pTarget;
    std::vector<sStartupAnimation> m_newList;
    std::vector<sStartupAnimation> m_oldList;
};
