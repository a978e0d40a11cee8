#pragma once

#include "MainWindow.h"
#include "FreePort.h"
#include "SceneFixtures.h"
#include "host/DocumentTab.h"
#include "host/MainWidget.h"

#include "GuiApplication.h"
#include "ICoreInstance.h"
#include "ISettings.h"
#include "ModalAnswer.h"
// The main widget shows its QML in QQuickWidgets: the display's platform, chosen as for those checks.
#include "QuickWidgetTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// One main window with its main widget, shown on the display test.sh gives, over the test program's own
// application. Boxes are answered through ModalAnswer.
class MainWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasterizer keeps two small objects of the first quad a Qt Quick widget draws on this
        // thread and never frees them; the address checks still run, only leaks are not counted meanwhile.
        __lsan_disable();
#endif
        // The first document initialises the test program's application with its plug-ins.
        ASSERT_NE(CreateDocument(), nullptr);
        m_pContext = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        ASSERT_NE(m_pContext, nullptr);
        for (const char* key : {"recentFiles", "materialPreview", "showWireframe", "showNormal"})
            m_pContext->GetSettings()->SetValue(QLatin1String(key), QVariant());
        // The widget's MCP server listens on a port of this test's own.
        m_iMcpPort = FreeLoopbackPort();
        m_pContext->GetSettings()->SetValue(QStringLiteral("mcpPort"), m_iMcpPort);
        // The widget's update check asks a port where nothing listens, never the maker's service.
        m_pContext->GetSettings()->SetValue(QStringLiteral("UpdateChecker/Server"),
                                            QStringLiteral("http://127.0.0.1:9/"));
        MakeWidget();
    }

    void TearDown() override
    {
        DestroyWidget();
    }

    void MakeWidget()
    {
        m_pWindow = std::make_unique<MainWindow>(m_pContext);
        m_pWidget = new MainWidget(m_pWindow.get(), m_pContext);
        m_pWindow->setCentralWidget(m_pWidget);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    }

    void DestroyWidget()
    {
        if (!m_pWindow)
            return;
        // Changed documents go without a question.
        ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
        m_pWidget->CloseAllDocuments();
        m_pWindow.reset();
        m_pWidget = nullptr;
    }

    // Presses the standard button of a message box.
    static void Press(QWidget* dialog, QMessageBox::StandardButton button)
    {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box && box->button(button))
            box->button(button)->click();
        else
            dialog->close();
    }

    // The action of the menu bar with that text, submenus included; null when there is none.
    QAction* Action(const QString& text) const
    {
        for (QAction* action : m_pWindow->menuBar()->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Opens a new empty document and makes it current, as its QML tab does once shown.
    DocumentTab* NewDocument()
    {
        const int count = m_pWidget->GetDocuments().GetTabCount();
        m_pWidget->openFile(QString(), true);
        EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), count + 1);
        DocumentTab* tab = m_pWidget->GetDocuments().GetTab(count);
        if (tab && m_pWidget->GetCurrentTab() != tab)
            m_pWidget->activateTab(tab->GetUuid());
        EXPECT_EQ(m_pWidget->GetCurrentTab(), tab);
        return tab;
    }

    GuiApplication* m_pContext = nullptr;
    std::unique_ptr<MainWindow> m_pWindow;
    MainWidget* m_pWidget = nullptr;
    // The free port this test's settings give as "mcpPort".
    quint16 m_iMcpPort = 0;
};
