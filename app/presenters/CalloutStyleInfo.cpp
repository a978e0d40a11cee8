/*
 * Shows a style manager's callout styles as list rows and tells the QML root which row is current.
 * The manager holds the real list: creating, deleting, cloning and dropping only call it, and its
 * listChanged signal then rebuilds the rows and sets the current style. Picking a row in QML
 * changes the current style here alone, without a call that alters the manager.
 */
#include "CalloutStyleInfo.h"

#include "CalloutStyleProxy.h"
#include "ListDropLinks.h"
#include "PresenterGuard.h"

#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"

#include <QMetaObject>
#include <QQmlContext>
#include <QStandardItem>

#include <cstddef>

namespace {

const QString CalloutStyleLink = QStringLiteral("mivo://calloutstyle/");

} // namespace

CalloutStyleInfo::CalloutStyleInfo(ICalloutStyleManager* styles) : m_pStyles(styles)
{
    m_model.setItemRoleNames({{StyleRole, "style"}});
    if (styles)
        connect(styles, &ICalloutStyleManager::listChanged, this, &CalloutStyleInfo::onCalloutStyleListChanged);
    Rebuild();
}

// QML lets go of the rows before their proxies go.
CalloutStyleInfo::~CalloutStyleInfo()
{
    m_publication.SetContext(nullptr, {});
    m_model.removeRows(0, m_model.rowCount());
}

void CalloutStyleInfo::SetContext(QQmlContext* context, QObject* root)
{
    if (context == m_publication.GetContext())
        return;
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_model), QVariant::fromValue<QObject*>(this)});
    m_pRoot = context ? root : nullptr;
}

void CalloutStyleInfo::SetCurrentStyle(ICalloutStyle* style)
{
    if (style == m_pCurrentStyle)
        return;
    // Stored before publishing, because PublishCurrentStyle works out the row from this field.
    m_pCurrentStyle = style;
    PublishCurrentStyle();
}

int CalloutStyleInfo::GetCurrentStyleIndex() const
{
    if (!m_pCurrentStyle)
        return -1;
    const int count = GetStyleCount();
    for (int i = 0; i < count; ++i) {
        if (m_pStyles->GetStyle(i) == m_pCurrentStyle)
            return i;
    }
    return -1;
}

void CalloutStyleInfo::onCalloutStyleListChanged(ICalloutStyle* activeStyle)
{
    RunGuarded([&] {
        Rebuild();
        // Assigned directly because SetCurrentStyle returns early for an unchanged style. A style
        // moved from row 2 to row 0 is the same pointer, yet the root must still learn its new
        // row.
        m_pCurrentStyle = activeStyle;
        PublishCurrentStyle();
    });
}

void CalloutStyleInfo::setCalloutStyle(int index)
{
    RunGuarded([&] {
        // A row out of range is ignored and the current style stays.
        if (index >= 0 && index < GetStyleCount())
            SetCurrentStyle(m_pStyles->GetStyle(index));
    });
}

void CalloutStyleInfo::createCalloutStyle()
{
    RunGuarded([this] {
        if (m_pStyles)
            m_pStyles->AddStyle();
    });
}

void CalloutStyleInfo::deleteCalloutStyle()
{
    RunGuarded([this] {
        const int index = GetCurrentStyleIndex();
        // An index of 0 or more also proves that there is a manager, since without one the count
        // is 0 and the search gives -1.
        if (index >= 0)
            m_pStyles->RemoveStyle(m_pStyles->GetStyle(index));
    });
}

void CalloutStyleInfo::cloneCalloutStyle()
{
    RunGuarded([this] {
        // Through the list: a current style the list no longer holds may be gone.
        const int index = GetCurrentStyleIndex();
        // The copy goes right behind its source: cloning row 2 inserts at position 3.
        if (index >= 0)
            m_pStyles->AddStyleFromJson(m_pStyles->GetStyle(index)->ToJson(), static_cast<size_t>(index) + 1);
    });
}

bool CalloutStyleInfo::canDropUrls(const QList<QUrl>& urls, int)
{
    bool can = false;
    RunGuarded([&] { can = HasListLink(urls, CalloutStyleLink); });
    return can;
}

void CalloutStyleInfo::dropUrls(const QList<QUrl>& urls, int index)
{
    RunGuarded([&] {
        for (int row : LinkedRows(urls, CalloutStyleLink)) {
            // Without a manager the count is 0, so every link is skipped before m_pStyles is used.
            const int count = GetStyleCount();
            if (row < 0 || row >= count)
                continue;
            // The current row is read again for each link: the move before made the moved style current.
            const int position = ListDropPosition(index, count, GetCurrentStyleIndex());
            if (position >= 0)
                m_pStyles->MoveStyle(m_pStyles->GetStyle(row), static_cast<size_t>(position));
        }
    });
}

void CalloutStyleInfo::Rebuild()
{
    // The rows go first because their maps point at the proxies that the next line destroys.
    m_model.removeRows(0, m_model.rowCount());
    m_proxies.clear();
    const int count = GetStyleCount();
    for (int i = 0; i < count; ++i) {
        m_proxies.push_back(std::make_unique<CalloutStyleProxy>(m_pStyles->GetStyle(i)));
        auto* item = new QStandardItem;
        item->setData(m_proxies.back()->GetMap(), StyleRole);
        m_model.appendRow(item);
    }
    if (QQmlContext* context = m_publication.GetContext())
        context->setContextProperty(QStringLiteral("calloutStylesList"), QVariant::fromValue<QObject*>(&m_model));
}

void CalloutStyleInfo::PublishCurrentStyle()
{
    // Without a root the current style is still remembered, and GetCurrentStyleIndex() can be
    // asked for its row.
    if (!m_pRoot)
        return;
    QVariant ignored;
    QMetaObject::invokeMethod(m_pRoot, "setCalloutStyle", Q_RETURN_ARG(QVariant, ignored),
                              Q_ARG(QVariant, GetCurrentStyleIndex()));
}

int CalloutStyleInfo::GetStyleCount() const
{
    return m_pStyles ? static_cast<int>(m_pStyles->GetStyleCount()) : 0;
}
