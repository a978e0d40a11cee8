/*
 * Compares the Alt flag carried by key presses and releases with the one remembered from the last
 * key event, so the interaction is called only on a change.
 */
#include "render/viewport/KeyboardGlobalFilter.h"

#include "render/viewport/ViewportInteraction.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyboardGlobalFilter::KeyboardGlobalFilter(ViewportInteraction* interaction) : m_pInteraction(interaction)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

KeyboardGlobalFilter::~KeyboardGlobalFilter()
{
    // The application object can be gone before this filter, hence the second null check.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool KeyboardGlobalFilter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const bool altDown = static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::AltModifier);
    if (altDown != m_bAltDown) {
        m_bAltDown = altDown;
        m_pInteraction->SetAltDown(event->type() == QEvent::KeyPress);
    }
    // False passes the event on to its receiver.
    return false;
}
