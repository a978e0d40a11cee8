#pragma once

#include "MainView.h"

#include "FakeAppInterfaces.h"
#include "MapSettings.h"
#include "RecordingLog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

// What the documents of a TestContext were asked; it outlives the documents, which the batch modes delete.
struct sDocumentCalls
{
    QStringList loads; // "load <file>" or "import <file>"
    QByteArray exportTemplate;
    sExportOptions exportOptions;
    int exportCount = 0;
};

// A document whose loads succeed and whose web export gives what the test put in.
class TestCoreInstance : public FakeCoreInstance
{
    Q_OBJECT

public:
    TestCoreInstance(std::shared_ptr<sDocumentCalls> calls, QVariantMap exported)
        : m_pCalls(std::move(calls)), m_exported(std::move(exported))
    {
    }

    bool LoadScene(const QString& fileName, const sLoadingOptions& options) override
    {
        m_pCalls->loads.append(QString::fromLatin1(options.load ? "load " : "import ") + fileName);
        return true;
    }
    QVariantMap ExportWeb(const QByteArray& htmlTemplate, const sExportOptions& options) override
    {
        m_pCalls->exportTemplate = htmlTemplate;
        m_pCalls->exportOptions = options;
        ++m_pCalls->exportCount;
        return m_exported;
    }

private:
    std::shared_ptr<sDocumentCalls> m_pCalls;
    QVariantMap m_exported;
};

// An application context with a recording log, settings in memory and TestCoreInstance documents.
class TestContext : public FakeApplication
{
    Q_OBJECT

public:
    ILog* GetLog() override { return &log; }
    ISettings* GetSettings() override { return &settings; }
    ICoreInstance* CreateCoreInstance() override { return new TestCoreInstance(calls, exported); }
    QByteArray GetCoreJS() const override { return coreJS; }

    RecordingLog log;
    MapSettings settings;
    std::shared_ptr<sDocumentCalls> calls = std::make_shared<sDocumentCalls>();
    QVariantMap exported;
    QByteArray coreJS;
};

// What a TestMainView was asked, as "open <path> async", "open <path> wait" and "import <file>".
struct sMainViewCalls
{
    QStringList calls;
    bool closeAllAnswer = true;
    int closeAllCount = 0;
};

class TestMainView : public MainView
{
public:
    explicit TestMainView(std::shared_ptr<sMainViewCalls> calls) : m_pCalls(std::move(calls)), m_pWidget(new QWidget) {}
    // The window's central widget is deleted with the window; a view made but never shown deletes its own.
    ~TestMainView() override { delete m_pWidget; }

    bool openFile(const QString& path, bool asynchronous) override
    {
        m_pCalls->calls.append(QStringLiteral("open %1 %2").arg(path, asynchronous ? "async" : "wait"));
        return true;
    }
    bool importFile(const QString& fileName) override
    {
        m_pCalls->calls.append(QStringLiteral("import ") + fileName);
        return true;
    }
    bool CloseAllDocuments() override
    {
        ++m_pCalls->closeAllCount;
        return m_pCalls->closeAllAnswer;
    }
    QWidget* widget() override { return m_pWidget; }

private:
    std::shared_ptr<sMainViewCalls> m_pCalls;
    QPointer<QWidget> m_pWidget;
};
