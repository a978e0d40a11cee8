// Draws the user interface's pictures (no text, so no fonts) and writes each set into its own folder below the
// output folder, with a resource file beside it that rcc embeds:
//   ui_pictures.qrc     the shell's pictures (ShellPictures.h), under ":/images/"
//   gizmo_pictures.qrc  Core's decal handles (GizmoPictures.h), under ":/"
//   template_previews.qrc  the page templates' previews (TemplatePreviews.h), under ":/templates/"
// The files are the same byte for byte on every run: no time, text or screen-dependent resolution goes into them.
//
// Usage: make_ui_pictures <output folder>
#include "GizmoPictures.h"
#include "ShellPictures.h"
#include "TemplatePreviews.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

namespace {

bool Fail(const QString& message)
{
    std::fprintf(stderr, "make_ui_pictures: %s\n", qPrintable(message));
    return false;
}

// The pictures into folder/<resource name>/ and the resource file listing them into folder/<resource name>.qrc.
bool WriteSet(const QDir& folder, const sPictureSet& set)
{
    QByteArray qrc = "<RCC>\n  <qresource prefix=\"" + set.prefix.toUtf8() + "\">\n";
    for (const sPicture& picture : set.pictures) {
        const QString relative = set.resourceName + QLatin1Char('/') + picture.path;
        const QString path = folder.filePath(relative);
        if (!QDir().mkpath(QFileInfo(path).path()))
            return Fail(QStringLiteral("cannot make the folder of %1").arg(path));
        QImageWriter writer(path, "png");
        if (!writer.write(picture.image))
            return Fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
        qrc += "    <file alias=\"" + picture.path.toUtf8() + "\">" + relative.toUtf8() + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    QFile file(folder.filePath(set.resourceName + QStringLiteral(".qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc) != qrc.size())
        return Fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_pictures <output folder>\n");
        return 2;
    }
    // Painting on pictures needs no screen: the build runs the tool on the offscreen platform.
    QGuiApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        Fail(QStringLiteral("cannot make %1").arg(folder.path()));
        return 1;
    }
    for (const sPictureSet& set : {ShellPictures(), GizmoPictures(), TemplatePreviews()}) {
        if (!WriteSet(folder, set))
            return 1;
    }
    return 0;
}
