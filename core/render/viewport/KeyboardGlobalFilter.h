#pragma once

#include <QObject>

class ViewportInteraction;

// Watches every key event of the application for the Alt modifier and tells the interaction when it changes.
// Installed on the application object by its constructor; it never consumes an event.
class KeyboardGlobalFilter : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardGlobalFilter(ViewportInteraction* interaction);
    ~KeyboardGlobalFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewportInteraction* m_pInteraction;
    bool m_bAltDown = false;
};
