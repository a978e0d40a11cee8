/*
 * Redirects the standard error descriptor itself, so output written past the C stream is caught
 * too.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

// Sends this process's standard error to a file while it lives; Text() gives what arrived so far.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        // Text buffered earlier still goes to the old target.
        std::fflush(stderr);
        if (!m_file.open())
            return;
        m_iSaved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }

    // A copy would restore and close the same saved descriptor twice.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QString Text()
    {
        std::fflush(stderr);
        // A separate handle leaves the writing position alone.
        QFile reader(m_file.fileName());
        return reader.open(QIODevice::ReadOnly) ? QString::fromUtf8(reader.readAll()) : QString();
    }

private:
    void Restore()
    {
        if (m_iSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_iSaved, STDERR_FILENO);
        ::close(m_iSaved);
        // Marks that nothing is left to restore.
        m_iSaved = -1;
    }

    QTemporaryFile m_file;
    int m_iSaved = -1;
};
