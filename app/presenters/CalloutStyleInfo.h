#pragma once

#include "ContextPublication.h"
// The slot takes the style pointer as a registered meta-type.
#include "ICalloutStyle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>

#include <memory>
#include <vector>

class CalloutStyleProxy;
class ICalloutStyleManager;
class QQmlContext;

// The callout style editor's presenter, one per document: the document's styles as a list model
// ("calloutStylesList", one row per style whose role 257 "style" holds its parameter map) and itself
// ("calloutStylePresenter"), published while its tab is current. The root's "setCalloutStyle" is told the current
// row, which the editor reads from the model. GUI thread.
class CalloutStyleInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr int StyleRole = Qt::UserRole + 1;

    // Lists the styles at once, with none current. A null manager gives no rows.
    explicit CalloutStyleInfo(ICalloutStyleManager* styles);
    ~CalloutStyleInfo() override;

    CalloutStyleInfo(const CalloutStyleInfo&) = delete;
    CalloutStyleInfo& operator=(const CalloutStyleInfo&) = delete;

    // Nothing for the context used now. Otherwise the names become null objects on the context used before, and the
    // new one (none for null) gets the list and the presenter; the root is kept with it.
    void SetContext(QQmlContext* context, QObject* root);

    // Nothing when the style is current already. Otherwise stores it (null allowed) and, with a root kept, calls
    // the root's "setCalloutStyle" with the style's row (-1 when not listed).
    void SetCurrentStyle(ICalloutStyle* style);
    // Only to compare with: the manager owns it.
    ICalloutStyle* GetCurrentStyle() const { return m_pCurrentStyle; }
    // The current style's row, -1 without one.
    int GetCurrentStyleIndex() const;
    QStandardItemModel* GetModel() { return &m_model; }

public slots:
    // Lists the styles anew and makes the one given current (null: none), telling the root in any case.
    void onCalloutStyleListChanged(ICalloutStyle* activeStyle);

public:
    // A row out of range keeps the current style.
    Q_INVOKABLE void setCalloutStyle(int index);
    // Appends "Untitled" as one undo step; the list's change makes it current.
    Q_INVOKABLE void createCalloutStyle();
    // Removes the current style as one undo step; nothing without one.
    Q_INVOKABLE void deleteCalloutStyle();
    // Inserts a copy of the current style right after it as one undo step; nothing without one.
    Q_INVOKABLE void cloneCalloutStyle();
    // True when a URL is a "mivo://calloutstyle/" link; the index is not used.
    Q_INVOKABLE bool canDropUrls(const QList<QUrl>& urls, int index);
    // Moves each linked style before the row at the index, one undo step each.
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls, int index);

private:
    void Rebuild();
    void PublishCurrentStyle();
    int GetStyleCount() const;

    QPointer<ICalloutStyleManager> m_pStyles;
    // Owned by the manager: read only through its row in the manager's list.
    ICalloutStyle* m_pCurrentStyle = nullptr;
    QPointer<QObject> m_pRoot;
    // The rows QML reads point at the proxies: the model is cleared before they go.
    std::vector<std::unique_ptr<CalloutStyleProxy>> m_proxies;
    QStandardItemModel m_model;
    ContextPublication m_publication{{"calloutStylesList", "calloutStylePresenter"}};
};
