#pragma once

#include <functional>

// Opens the update popup by itself at most once a program run, however many checks find an update.
class UpdateNotice
{
public:
    explicit UpdateNotice(std::function<void()> open) : m_open(std::move(open)) {}

    // Opens on the first call only.
    void Show()
    {
        if (!m_bPending)
            return;
        m_bPending = false;
        m_open();
    }

private:
    std::function<void()> m_open;
    bool m_bPending = true;
};
