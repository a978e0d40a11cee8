#pragma once

#include <atomic>

class SceneMutex;

// A hold of the scene mutex for a task off the document's thread, asked for in short tries that each test the
// cancel flag first, so that a waiting task never delays an edit by more than one try (10 ms). Without take the
// caller holds the mutex already and nothing is asked for. Released by Release or the destructor.
class CancellableHold
{
public:
    enum eMode
    {
        Shared,
        Exclusive,
    };

    CancellableHold(SceneMutex& mutex, eMode mode, const std::atomic<bool>& cancel, bool take);
    ~CancellableHold();
    CancellableHold(const CancellableHold&) = delete;
    CancellableHold& operator=(const CancellableHold&) = delete;

    // False when cancel was raised before the mutex was taken.
    bool IsHeld() const { return m_bHeld; }
    void Release();

private:
    SceneMutex& m_mutex;
    eMode m_eMode;
    bool m_bTaken = false;
    bool m_bHeld = false;
};
