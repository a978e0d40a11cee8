#include "ControlsFixture.h"
#include "QtPrinters.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_SOURCE_DIR[];

// The program's About dialog, loaded from the source tree: the program's resources are not linked here.
class AboutDialogQmlTest : public ControlsFixture
{
};

TEST_F(AboutDialogQmlTest, ShowsVersionAndYearInTheModulesTitleAndLabels)
{
    // Owned by the view, so it outlasts the dialog's bindings.
    auto* presenter = new QQmlPropertyMap(&m_view);
    presenter->insert(QStringLiteral("version"), QStringLiteral("3.0.0"));
    presenter->insert(QStringLiteral("year"), 2026);
    m_view.rootContext()->setContextProperty(QStringLiteral("presenter"), presenter);
    QFile file(QString::fromUtf8(MIVO_SOURCE_DIR) + QStringLiteral("/app/qml/AboutDialog.qml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    auto* about = qobject_cast<QQuickItem*>(Create(file.readAll(), QUrl::fromLocalFile(file.fileName()), &error));
    ASSERT_TRUE(about) << error.toStdString();

    // The module's types, as this engine made them.
    QObject* module = Create("import QtQuick 2.9\n"
                             "import Scrimo 1.0\n"
                             "Item {\n"
                             "    property Item title: Title {}\n"
                             "    property Item label: Label {}\n"
                             "}");
    ASSERT_TRUE(module);
    const auto typeOf = [](const QObject* object) { return QByteArray(object->metaObject()->className()); };
    const QByteArray title = typeOf(module->property("title").value<QObject*>());
    const QByteArray label = typeOf(module->property("label").value<QObject*>());
    QStringList titles;
    QStringList labels;
    for (const QQuickItem* item : about->findChildren<QQuickItem*>()) {
        if (typeOf(item) == title)
            titles.append(item->property("text").toString());
        else if (typeOf(item) == label)
            labels.append(item->property("text").toString());
    }
    EXPECT_EQ(titles, QStringList("Mivo"));
    EXPECT_TRUE(labels.join('\n').contains("3.0.0")) << labels.join('\n').toStdString();
    EXPECT_TRUE(labels.join('\n').contains("2026")) << labels.join('\n').toStdString();
}
