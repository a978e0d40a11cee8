#pragma once

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// A fixture for checks that show QML in a QQuickWidget, which needs a display: offscreen cannot render it, so the
// cases skip there. QML roots are files the test writes.
class QmlGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display";
        ASSERT_TRUE(m_folder.isValid());
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasterizer keeps two small objects of the first quad a Qt Quick context draws and never
        // frees them; the address checks still run, only this thread's leaks are not counted meanwhile.
        __lsan_disable();
        m_bLeakChecksOff = true;
#endif
    }

    void TearDown() override
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_bLeakChecksOff)
            __lsan_enable();
#endif
    }

    // A QML file with the text; its URL.
    QUrl Qml(const QString& text)
    {
        const QString path = m_folder.filePath(QString("root%1.qml").arg(++m_fileCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir m_folder;

private:
    int m_fileCount = 0;
#if defined(__SANITIZE_ADDRESS__)
    bool m_bLeakChecksOff = false;
#endif
};
