#pragma once

#include "ISceneElement.h"
#include "IStringParameter.h"

#include <QObject>
#include <QPointer>

class SceneTreeModel;

// The state of one scene tree row and its link to the name the row shows: a node's own name, or the name of a
// geometry's material. The model owns it and keeps it across rebuilds while its element stays in the tree.
// GUI thread.
class NodeItem : public QObject
{
    Q_OBJECT

public:
    // Connects to the element's name parameter at once; shown starts as whether the row is on the top level.
    NodeItem(SceneTreeModel* model, ISceneElement* element, int level);

    // Null once the element is gone.
    ISceneElement* GetElement() const { return m_pElement; }

    int GetLevel() const { return m_iLevel; }
    void SetLevel(int level) { m_iLevel = level; }
    bool IsShown() const { return m_bShown; }
    void SetShown(bool shown) { m_bShown = shown; }
    bool IsExpanded() const { return m_bExpanded; }
    void SetExpanded(bool expanded) { m_bExpanded = expanded; }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { m_bSelected = selected; }

    // Follows the name parameter the element shows now; a geometry's material may have been replaced.
    void ConnectNameParameter();

public slots:
    void onNameParamChanged();

private:
    SceneTreeModel* const m_pModel;
    QPointer<ISceneElement> m_pElement;
    QPointer<IStringParameter> m_pNameParameter;
    int m_iLevel = 0;
    bool m_bShown = false;
    bool m_bExpanded = false;
    bool m_bSelected = false;
};
