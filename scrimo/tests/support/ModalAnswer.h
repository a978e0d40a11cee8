#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal dialog from the event loop: polls for the active modal widget and hands it to the answer,
// once. Should the answer leave a modal widget open, it is closed after a while, so that a failing test ends
// instead of waiting for ever. Lives as long as the question it answers.
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return;
            if (m_bAnswered) {
                dialog->close();
                return;
            }
            m_bAnswered = true;
            m_answer(dialog);
            m_timer.setInterval(CloseLeftoverMs);
        });
        m_timer.start();
    }

    bool WasAnswered() const { return m_bAnswered; }

private:
    static constexpr int CloseLeftoverMs = 10000;

    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    bool m_bAnswered = false;
};
