/*
 * Joins, shortens and resolves file references, checking the disk only through CanonicalIfExists.
 * References pass through WithForwardSlashes before QDir or QFileInfo sees them, because on Linux
 * both would take a backslash for part of a name. BuildFullPath does the joining for both finders.
 * An empty string from CanonicalIfExists means "not found", and the callers choose their fallback
 * by testing for it.
 */
#include "PathUtils.h"

#include "LooksLikeWindowsPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// References from documents made on Windows carry backslashes; on Linux they are separators, not name
// characters.
QString WithForwardSlashes(const QString& path)
{
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString CanonicalIfExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows symbolic links, so a dangling link counts as missing too.
    if (!info.exists())
        return QString();
    return QDir::toNativeSeparators(info.canonicalFilePath());
}

} // namespace

QString ForceNativeSeparators(const QString& path)
{
    QString result = path;
    return result.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString BuildFullPath(const QString& baseFolder, const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString reference = WithForwardSlashes(path);
    // With the folder "/docs", "tex\a.png" becomes "/docs/tex/a.png", while "/x/a.png" skips the
    // join.
    if (baseFolder.isEmpty() || reference.startsWith(QLatin1Char(':')) || !QDir::isRelativePath(reference))
        return QDir::toNativeSeparators(reference);
    return QDir::toNativeSeparators(QDir(baseFolder).absoluteFilePath(reference));
}

QString GetRelativePath(const QString& baseFolder, const QString& path)
{
    if (baseFolder.isEmpty())
        return path;
    if (path.isEmpty())
        return QString();
    const QString reference = WithForwardSlashes(path);
    if (reference.startsWith(QLatin1String(":/")))
        return reference;

    const bool windowsBase = Detail::LooksLikeWindowsPath(baseFolder);
    const QString relative = QDir(baseFolder).relativeFilePath(reference);
    // From "/docs/a", "/docs/a/tex/x.png" gives "tex/x.png" and is kept; "/docs/b/x.png" gives
    // "../b/x.png", so the whole reference is returned instead.
    if (relative.startsWith(QLatin1String("../"))) {
        if (windowsBase)
            return ForceNativeSeparators(QFileInfo(reference).absoluteFilePath());
        return QDir::toNativeSeparators(reference);
    }
    return windowsBase ? ForceNativeSeparators(relative) : QDir::toNativeSeparators(relative);
}

QString SimplifyFilename(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString canonical = CanonicalIfExists(WithForwardSlashes(path));
    // The fallback is the argument itself, so a missing path keeps its backslashes.
    return canonical.isEmpty() ? path : canonical;
}

QString TryToFindFilePessimistic(const QString& path, const QString& baseFolder)
{
    if (path.isEmpty())
        return QString();

    const QString found = CanonicalIfExists(BuildFullPath(baseFolder, path));
    if (!found.isEmpty())
        return found;

    // The document may have moved together with its files, which then sit beside it.
    const QString reference = WithForwardSlashes(path);
    // Without a slash lastIndexOf gives -1, and mid(0) keeps the whole name.
    const QString fileName = reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1);
    return CanonicalIfExists(BuildFullPath(baseFolder, fileName));
}

QString TryToFindFileOptimistic(const QString& path, const QString& baseFolder)
{
    const QString found = TryToFindFilePessimistic(path, baseFolder);
    return found.isEmpty() ? BuildFullPath(baseFolder, path) : found;
}
