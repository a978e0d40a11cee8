/*
 * Hosts a QML view in a dialog and shapes the window after the root item's properties. The
 * constructor wires the presenter's closed() signal to close(), and load() reads the title, sizes
 * and geometry key. That key links the later steps: the restore on the next turn of the event loop
 * and the save in the destructor both use it, and without a key or a serializing presenter neither
 * happens.
 */
#include "QmlDialog.h"

#include "IQmlDialogSerialization.h"
#include "QmlRootProperty.h"
#include "QmlWidget.h"
#include "ScreenPlacement.h"

#include <QCloseEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QSizeF>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString DefaultTitle = QStringLiteral("Untitled");
constexpr int DefaultWidth = 800;
constexpr int DefaultHeight = 600;
const QSizeF DefaultMinimumSize(400, 300);

} // namespace

QmlDialog::QmlDialog(QSharedPointer<QObject> presenter, QWidget* parent)
    : QDialog(parent, Qt::WindowFlags()), m_pPresenter(std::move(presenter))
{
    m_pView = new QmlWidget(m_pPresenter.data(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pView);
    if (!m_pPresenter)
        return;
    // Queued: the QML that asked to close is still running in the view.
    const QMetaObject* type = m_pPresenter->metaObject();
    // The presenter is known only as a QObject, so its signal is looked up by signature at run
    // time; an index of -1 means it has none.
    const int closedIndex = type->indexOfSignal("closed()");
    if (closedIndex >= 0) {
        connect(m_pPresenter.data(), type->method(closedIndex), this,
                metaObject()->method(metaObject()->indexOfSlot("close()")), Qt::QueuedConnection);
    }
}

QmlDialog::QmlDialog(const QUrl& source, QSharedPointer<QObject> presenter, QWidget* parent)
    : QmlDialog(std::move(presenter), parent)
{
    load(source);
}

// The view is also a child widget, which the QWidget destructor would delete only after the
// members, and with them the presenter reference, are gone. Hence the explicit delete.
QmlDialog::~QmlDialog()
{
    if (!m_sGeometryKey.isEmpty()) {
        if (IQmlDialogSerialization* serializer = serialization())
            serializer->SaveValue(m_sGeometryKey, geometry());
    }
    // No QML may refer to the presenter once it is let go.
    delete m_pView;
    m_pView = nullptr;
}

void QmlDialog::load(const QUrl& source)
{
    m_pView->setSource(source);
    QQuickItem* root = m_pView->rootObject();
    if (!root)
        return;
    const QQmlProperty title(root, QStringLiteral("title"));
    if (title.isValid())
        title.connectNotifySignal(this, SLOT(onTitleChanged()));
    // The notify signal reports changes only, so the first title is fetched by hand.
    onTitleChanged();

    const bool resizable = ReadRootProperty(root, "resizable", false);
    const int width = ReadRootProperty(root, "width", DefaultWidth);
    const int height = ReadRootProperty(root, "height", DefaultHeight);
    constexpr Qt::WindowFlags decorations = Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    // Both branches end in setWindowFlags, which hides a widget already on screen, so load()
    // belongs before show().
    if (resizable) {
        setBaseSize(width, height);
        setMinimumSize(ReadRootProperty(root, "minimumSize", DefaultMinimumSize).toSize());
        setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | decorations);
    } else {
        setFixedSize(width, height);
        setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | decorations);
    }

    m_sGeometryKey = ReadRootProperty(root, "serializeTo", QString());
    // With the dialog as the timer's context, the call is dropped if the dialog is destroyed
    // first.
    if (!m_sGeometryKey.isEmpty())
        QTimer::singleShot(0, this, [this] { restoreGeometryLater(); });
}

QmlWidget& QmlDialog::widget()
{
    return *m_pView;
}

void QmlDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void QmlDialog::onTitleChanged()
{
    if (QQuickItem* root = m_pView->rootObject())
        setWindowTitle(ReadRootProperty(root, "title", DefaultTitle));
}

void QmlDialog::restoreGeometryLater()
{
    IQmlDialogSerialization* serializer = serialization();
    if (!serializer)
        return;
    const QVariant stored = serializer->LoadValue(m_sGeometryKey, QRect(0, 0, 0, 0));
    if (!stored.isNull()) {
        const QRect rect = stored.toRect();
        // The default of zero size is empty and so is never applied, which leaves the geometry as
        // load() set it.
        if (!rect.isEmpty())
            setGeometry(KeepOnScreen(rect));
    }
    serializer->RestoreDone();
}

IQmlDialogSerialization* QmlDialog::serialization() const
{
    if (!m_pPresenter)
        return nullptr;
    // qt_metacast returns a pointer already adjusted to the interface, or null when the presenter
    // does not list it, so the cast from void needs no further offset.
    return static_cast<IQmlDialogSerialization*>(m_pPresenter->qt_metacast(IQmlDialogSerialization_iid));
}
