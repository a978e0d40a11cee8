#pragma once

#include "MainWindow.h"
#include "FreePort.h"
#include "SceneFixtures.h"
#include "TestApplication.h"
#include "host/DocumentTab.h"
#include "host/MainWidget.h"
#include "host/ViewportDrop.h"
#include "FolderHistory.h"
#include "McpServer.h"

#include "GuiApplication.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IFileNameParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ISettings.h"
#include "ITexture.h"
#include "ModalAnswer.h"
// The main widget shows its QML in QQuickWidgets: the display's platform, chosen as for those checks.
#include "QuickWidgetTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QQmlContext>
#include <QUndoStack>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// One main window with its main widget, shown on the display test.sh gives, over the test program's own
// application. Boxes are answered through ModalAnswer. Making a window costs a QML engine, a GL context, the library
// and the material preview, so a suite keeps one: each case ends by closing its documents, and the next begins on
// it only when it looks as a new window does (the window's and the widget's state, menus, published names, windows
// and dialogs); else, and after a failed case, it gets a new window. A suite may give its documents a light start.
class MainWidgetTest : public ::testing::Test
{
protected:
    // The objects the widget publishes to its QML as null at construction, for their owners to set later.
    static constexpr const char* PublishedNames[] = {"sceneTreePresenter",  "sceneTreeModel",
                                                     "sceneModel",          "materialsList",
                                                     "materialPresenter",   "materialModel",
                                                     "cameraModel",         "nodeModel",
                                                     "animationsList",      "animationPresenter",
                                                     "currentAnimation",    "snapshotsList",
                                                     "snapshotPresenter",   "calloutStylePresenter",
                                                     "calloutStylesList",   "fitToViewModel",
                                                     "editNormalsModel",    "uvMappingModel",
                                                     "pivotParamsModel",    "polygonReductionModel",
                                                     "lightmapModel",       "exportPresenter",
                                                     "exportParams",        "exportTemplates",
                                                     "exportTextures",      "metadataPresenter",
                                                     "resManagerPresenter", "appSettingsPresenter",
                                                     "editScriptPresenter", "startupAnimationsPresenter"};

    static void TearDownTestSuite()
    {
        DestroySuiteWidget();
        s_iMcpPort = 0;
    }

    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasterizer keeps two small objects of the first quad a Qt Quick widget draws on this
        // thread and never frees them; the address checks still run, only leaks are not counted meanwhile.
        __lsan_disable();
#endif
        if (!s_pWindow) {
            // The first document initialises the test program's application with its plug-ins.
            ASSERT_NE(CreateDocument(), nullptr);
        }
        m_pContext = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        ASSERT_NE(m_pContext, nullptr);
        // Read as each document is made, so that a case may change it before it makes its first.
        if (TestApplication* application = TestApplication::Instance()) {
            application->SetDocumentStart([this](ICoreInstance& document) {
                if (m_bLightDocuments)
                    StartLight(document);
            });
        }
        for (const char* key : {"recentFiles", "materialPreview", "showWireframe", "showNormal"})
            m_pContext->GetSettings()->SetValue(QLatin1String(key), QVariant());
        // The widget's MCP server listens on a port of this suite's own.
        if (s_iMcpPort == 0)
            s_iMcpPort = FreeLoopbackPort();
        m_iMcpPort = s_iMcpPort;
        m_pContext->GetSettings()->SetValue(QStringLiteral("mcpPort"), m_iMcpPort);
        // The widget's update check asks a port where nothing listens, never the maker's service.
        m_pContext->GetSettings()->SetValue(QStringLiteral("UpdateChecker/Server"),
                                            QStringLiteral("http://127.0.0.1:9/"));
        StartAfresh();
    }

    void TearDown() override
    {
        // What a failed case left is not known; the next one starts on a new window.
        if (HasFailure() || !s_pWindow)
            DestroyWidget();
        else
            CloseDocuments();
        if (TestApplication* application = TestApplication::Instance())
            application->SetDocumentStart({});
    }

    // The document's environment without its picture and its floor off, so without a ground shadow, with no undo
    // step: the panorama's irradiance and cube map and the shadow's rays are most of the work of a new document
    // under the sanitizers, and only cases that look at the lighting or the view's pictures need them.
    static void StartLight(ICoreInstance& document)
    {
        IScene* scene = document.GetScene();
        if (!scene)
            return;
        ISceneProperties* properties = scene->GetProperties();
        // First: the picture's edit asks for a shadow, which only a floor gets.
        properties->GetFloorEnabledParameter()->SetValueNoUndo(false);
        if (ITexture* environment = properties->GetEnvironmentColorParameter()->GetTexture())
            environment->GetFileNameParameter()->SetValue(QString());
        // The picture's name has no setter without a step; a new document has no other.
        scene->GetUndoStack()->clear();
    }

    // A new window made from the settings as they are now; the next case gets a window of its own.
    void MakeWidget()
    {
        MakeSuiteWidget();
        s_freshState.clear();
    }

    void DestroyWidget()
    {
        DestroySuiteWidget();
    }

    // Closes the documents; the window is made again unless it then looks as a new one does.
    void StartAfresh()
    {
        if (s_pWindow)
            CloseDocuments();
        if (s_pWindow && Observed() != s_freshState)
            DestroyWidget();
        if (!s_pWindow)
            MakeSuiteWidget();
    }

    // Closes every document, answering no to each question, as a case that changed several leaves them, and ends a
    // drag or a drop's menu that the case left, as the pointer that leaves the view and a closed menu do.
    void CloseDocuments()
    {
        ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
        m_pWidget->CloseAllDocuments();
        // Without a document nothing is accepted, and the kind goes back to none.
        m_pWidget->onDragEntered(0.0f, 0.0f, QString(), false);
        // A menu still waiting for its turn finds its guarded pointer null and stays closed.
        delete m_pWidget->GetViewportDrop()->GetDropMenu();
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
    // Whether the documents made from now on, the editor's and the case's own files, start light (StartLight): set
    // by the constructor of a suite whose cases read neither the environment, the floor and its shadow nor the view's
    // pictures, and cleared by a case of it that does, before it makes its documents.
    bool m_bLightDocuments = false;
    // The suite's window; a case may destroy it or make another.
    std::unique_ptr<MainWindow>& m_pWindow = s_pWindow;
    MainWidget*& m_pWidget = s_pWidget;
    // The free port the suite's settings give as "mcpPort".
    quint16 m_iMcpPort = 0;

private:
    void MakeSuiteWidget()
    {
        m_pWindow = std::make_unique<MainWindow>(m_pContext);
        m_pWidget = new MainWidget(m_pWindow.get(), m_pContext);
        m_pWindow->setCentralWidget(m_pWidget);
        m_pWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        s_freshState = Observed();
    }

    static void DestroySuiteWidget()
    {
        if (!s_pWindow)
            return;
        // Changed documents go without a question.
        ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
        s_pWidget->CloseAllDocuments();
        s_pWindow.reset();
        s_pWidget = nullptr;
    }

    // What a case can see of the window without a document: equal to what a new window shows, or the window is
    // made again.
    QStringList Observed() const
    {
        QStringList state;
        state << m_pWindow->windowTitle() << m_pWindow->windowFilePath()
              << QString::number(m_pWindow->isWindowModified()) << QString::number(m_pWindow->width())
              << QString::number(m_pWindow->height()) << QString::number(m_pWidget->GetDocuments().GetTabCount());
        // The widget's own properties: mode, selection flags, undo, material preview.
        const QMetaObject& widgetType = MainWidget::staticMetaObject;
        for (int i = widgetType.propertyOffset(); i < widgetType.propertyCount(); ++i)
            state << Text(widgetType.property(i).read(m_pWidget));
        for (QAction* action : m_pWindow->menuBar()->findChildren<QAction*>()) {
            state << action->text() + QString::number(action->isEnabled()) + QString::number(action->isChecked()) +
                         QString::number(action->isVisible());
        }
        QQmlContext* context = m_pWidget->rootContext();
        for (const char* name : PublishedNames)
            state << Text(context->contextProperty(QLatin1String(name)));
        // No tool window, dialog, box or menu stays open.
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window != m_pWindow->windowHandle())
                state << window->objectName() + window->title();
        }
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            state << QStringLiteral("modal");
        // A drop's menu waits for its turn of the event loop before it shows.
        state << QString::number(m_pWidget->GetViewportDrop()->GetDragKind())
              << QString::number(m_pWidget->GetViewportDrop()->GetDropMenu() != nullptr);
        // The file dialogs' memory of this run: a key never used gives the run's latest path, which a new window
        // does not have.
        if (const std::shared_ptr<FolderHistory> history = m_pWindow->GetFolderHistory().lock())
            state << history->GetPath(QStringLiteral("a key no dialog uses"));
        state << QString::number(m_pWidget->GetMcpServer()->GetPort())
              << QString::number(m_pWidget->GetMcpServer()->GetListeningPort());
        return state;
    }

    static QString Text(const QVariant& value)
    {
        if (value.canConvert<QObject*>())
            return QString::number(reinterpret_cast<quintptr>(value.value<QObject*>()), 16);
        return value.toStringList().join(QLatin1Char(',')) + value.toString();
    }

    static inline std::unique_ptr<MainWindow> s_pWindow;
    static inline MainWidget* s_pWidget = nullptr;
    static inline quint16 s_iMcpPort = 0;
    // What the window showed when it was made.
    static inline QStringList s_freshState;
};
