/*
 * Builds the About window around a QML view and blocks in exec() until it is closed. The QML reads
 * its data from the presenter, while the window's title and size are read back from the loaded
 * root object, so loading must come before sizing. If the QML fails to load, the errors are logged
 * and no window appears.
 */
#include "AboutDialog.h"

#include "AboutPresenter.h"
#include "Loggers.h"

#include <QDialog>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// What a root object without the property gives.
const char* const DefaultTitle = "Untitled";
constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 600;

QVariant RootProperty(const QQuickItem* root, const char* name, const QVariant& defaultValue)
{
    // QObject::property gives an invalid QVariant for a name the object does not have.
    const QVariant value = root->property(name);
    return value.isValid() ? value : defaultValue;
}

} // namespace

void ShowAboutDialog(QWidget* parent)
{
    // Declared before the dialog so that it is destroyed after it: the view's QML refers to the
    // presenter until the view is gone.
    AboutPresenter presenter;
    QDialog dialog(parent);
    auto* view = new QQuickWidget(&dialog);
    // Set before the source is loaded, so that bindings find the presenter when they are first
    // evaluated.
    view->rootContext()->setContextProperty(QStringLiteral("presenter"), &presenter);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/qml/AboutDialog.qml")));
    const QQuickItem* root = view->rootObject();
    if (!root) {
        for (const QQmlError& error : view->errors())
            LogError() << "About dialog:" << error.toString();
        return;
    }
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    dialog.setWindowTitle(RootProperty(root, "title", QString::fromLatin1(DefaultTitle)).toString());
    dialog.setFixedSize(RootProperty(root, "width", DefaultWidth).toInt(),
                        RootProperty(root, "height", DefaultHeight).toInt());
    // Queued: the QML button that asked is still on the stack of the dialog's view.
    QObject::connect(&presenter, &AboutPresenter::closed, &dialog, &QDialog::accept, Qt::QueuedConnection);
    dialog.exec();
}
