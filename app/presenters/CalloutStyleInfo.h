#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QPointer>
#include <QStandardItemModel>

class ICalloutStyle;
class ICalloutStyleManager;
class QQmlContext;

// Stand-in of the callout styles panel's presenter: publishes an empty list model as "calloutStylesList" and
// itself as "calloutStylePresenter", and keeps the current style the shell chooses.
class CalloutStyleInfo : public QObject
{
    Q_OBJECT

public:
    explicit CalloutStyleInfo(ICalloutStyleManager* styles);

    // Moves the publication to the context (null: the names become null objects on the context used before) and
    // keeps the root, whose "setCalloutStyle" shows the current style.
    void SetContext(QQmlContext* context, QObject* root);

    // Nothing when the style is already current. Otherwise stores it (null allowed) and, with a root kept, calls
    // the root's "setCalloutStyle" with the style's index in the list (-1 when not listed).
    void SetCurrentStyle(ICalloutStyle* style);
    ICalloutStyle* GetCurrentStyle() const;

private:
    int GetCurrentStyleIndex() const;

    QPointer<ICalloutStyleManager> m_pStyles;
    // The manager owns the styles; a list change that leaves this one out forgets it, so it is never read after
    // its deletion.
    ICalloutStyle* m_pCurrentStyle = nullptr;
    QPointer<QObject> m_pRoot;
    QStandardItemModel m_styles;
    ContextPublication m_publication{{"calloutStylesList", "calloutStylePresenter"}};
};
