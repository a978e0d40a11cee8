#pragma once

#include "MainWidgetFixture.h"

#include "INode.h"
#include "IScene.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

// What a modal widget showed: a box's caption and text, or a file dialog's caption, name filters and the path it
// proposed (its folder and the name in its name field).
struct sShownModal
{
    QString caption;
    QString text;
    QStringList nameFilters;
    QString folder;
    QString fileName;
    // How a box reads its text.
    Qt::TextFormat textFormat = Qt::AutoText;
};

// Answers the modal widgets that come up while it lives, in turn, from the event loop, after noting what each
// showed. A widget beyond the answers given is noted and closed, so that a test expecting fewer questions fails
// instead of waiting.
class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    explicit ModalAnswers(std::vector<Answer> answers = {}) : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::Poll);
        m_timer.start();
    }

    const std::vector<sShownModal>& Shown() const { return m_shown; }

    static Answer Press(QMessageBox::StandardButton button)
    {
        return [button](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->button(button))
                box->button(button)->click();
            else
                widget->close();
        };
    }

    static Answer Reject()
    {
        return [](QWidget* widget) { widget->close(); };
    }

    // Types the path into a file dialog and accepts it, as the user would.
    static Answer Choose(const QString& path)
    {
        return [path](QWidget* widget) {
            auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!qobject_cast<QFileDialog*>(widget) || !edit) {
                widget->close();
                return;
            }
            edit->setText(path);
            QMetaObject::invokeMethod(widget, "accept");
        };
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // An answer that left its widget open ends it.
        if (modal == m_pAnswered) {
            modal->close();
            return;
        }
        sShownModal shown{modal->windowTitle(), {}, {}, {}, {}};
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown.text = box->text();
            shown.textFormat = box->textFormat();
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            shown.nameFilters = dialog->nameFilters();
            shown.folder = dialog->directory().absolutePath();
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                shown.fileName = edit->text();
        }
        m_shown.push_back(shown);
        m_pAnswered = modal;
        if (m_shown.size() <= m_answers.size())
            m_answers[m_shown.size() - 1](modal);
        else
            modal->close();
    }

    std::vector<Answer> m_answers;
    std::vector<sShownModal> m_shown;
    QPointer<QWidget> m_pAnswered;
    QTimer m_timer;
};

// Processes events until the condition holds. The bound only ends a test whose state never comes.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

// The names each document publishes for QML through its presenters.
inline const QStringList& PresenterNames()
{
    static const QStringList names{"sceneTreePresenter", "sceneTreeModel",       "sceneModel",    "materialsList",
                                   "materialPresenter",  "materialModel",        "cameraModel",   "animationsList",
                                   "animationPresenter", "currentAnimation",     "snapshotsList", "snapshotPresenter",
                                   "calloutStylesList",  "calloutStylePresenter"};
    return names;
}

// A context property QML reads as null; a published map is not one.
inline bool IsNullObject(const QVariant& value)
{
    return value.userType() == QMetaType::QObjectStar && value.value<QObject*>() == nullptr;
}

// The main widget with documents of files in a folder of the test's own.
class DocumentsFixture : public MainWidgetTest
{
protected:
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    // A scene file whose root holds the group, which holds a mesh node.
    QString WriteSceneFile(const QString& name, const QString& group)
    {
        const QString path = Path(name);
        WriteScene(path, group, group + " mesh");
        return path;
    }

    // Opens the file in a new tab and makes it current, as its QML tab does once shown; null when no tab came.
    DocumentTab* Open(const QString& path, bool asynchronous)
    {
        const int count = m_pWidget->GetDocuments().GetTabCount();
        m_pWidget->openFile(path, asynchronous);
        DocumentTab* tab =
            m_pWidget->GetDocuments().GetTabCount() > count ? m_pWidget->GetDocuments().GetTab(count) : nullptr;
        if (tab && m_pWidget->GetCurrentTab() != tab)
            m_pWidget->activateTab(tab->GetUuid());
        return tab;
    }

    // A document of a scene file in its own folder, changed by one undo step.
    DocumentTab* OpenChanged(const QString& name, const QString& change)
    {
        const QString folder = QFileInfo(Path(name)).absolutePath();
        EXPECT_TRUE(QDir().mkpath(folder));
        DocumentTab* tab = Open(WriteSceneFile(name, QFileInfo(name).completeBaseName()), false);
        EXPECT_NE(tab, nullptr);
        if (tab)
            Change(tab, change);
        return tab;
    }

    static int UndoSteps(DocumentTab* tab) { return tab->GetScene()->GetUndoStack()->count(); }

    // Holds the document's save on its worker at its first progress until the returned flag is set.
    static std::atomic<bool>& HoldSave(DocumentTab* tab, std::atomic<bool>& held)
    {
        static std::atomic<bool> release;
        release = false;
        held = false;
        QObject::connect(
            tab->GetDocument(), &ICoreInstance::updateProgress, tab->GetDocument(),
            [&held] {
                held = true;
                while (!release)
                    QThread::msleep(1);
            },
            Qt::DirectConnection);
        return release;
    }

    // One undo step: the root's child nodes go into a new node of that name (a first node is made when none).
    static void Change(DocumentTab* tab, const QString& name)
    {
        IScene* scene = tab->GetScene();
        INode* root = scene->GetRootNode();
        if (root->GetChildCount(SceneElementNode) == 0)
            root->CreateChildNode(QStringLiteral("Node"), SceneElementNode, true);
        std::vector<INode*> children;
        for (size_t i = 0; i < root->GetChildCount(SceneElementNode); ++i)
            children.push_back(qobject_cast<INode*>(root->GetChild(i, SceneElementNode)));
        // The index, not the count: a step pushed after an undo takes the place of the undone one.
        const int index = scene->GetUndoStack()->index();
        scene->MoveNodes(children, root, std::numeric_limits<size_t>::max(), name);
        EXPECT_EQ(scene->GetUndoStack()->index(), index + 1);
    }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QVariant Published(const QString& name) const { return m_pWidget->rootContext()->contextProperty(name); }

    QTemporaryDir m_folder;
};
