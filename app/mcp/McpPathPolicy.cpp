#include "McpPathPolicy.h"

#include "McpEditorAccess.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "ISettings.h"
#include "StandardLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace {

[[noreturn]] void Refuse(const QString& path)
{
    throw FileException(path, QStringLiteral("Access is not allowed"));
}

// The folder's canonical path; empty when the text is empty or no folder exists there.
QString CanonicalFolder(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const QFileInfo info(folder);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

// The program's own resources are read, never written.
QStringList Roots(McpEditorAccess* editor, bool withResources)
{
    IApplicationContext* context = McpApplicationContext(editor);
    QStringList folders;
    if (context && withResources)
        folders << context->GetResourcesFolder().absolutePath();
    folders << StandartDataLocation();
    if (ICoreInstance* document = editor ? editor->GetCurrentDocument() : nullptr) {
        const QString fileName = document->GetFileName();
        if (!fileName.isEmpty())
            folders << QFileInfo(fileName).absolutePath();
    }
    // Read at every call, so a change applies to the next one.
    if (ISettings* settings = context ? context->GetSettings() : nullptr)
        folders << settings->GetValue(QStringLiteral("mcpAllowedFolders"), QStringList()).toStringList();
    QStringList roots;
    for (const QString& folder : folders) {
        const QString root = CanonicalFolder(folder);
        if (!root.isEmpty())
            roots << root;
    }
    return roots;
}

// Not QFileInfo::absoluteFilePath: it drops "link/.." as text, where the system follows the link first.
QString AbsolutePath(const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// The absolute path with the symbolic links of its existing part resolved; the missing rest, which may not
// climb, appended as written. Empty when the path cannot be resolved.
QString ResolvePath(const QString& path)
{
    const QString absolute = AbsolutePath(path);
    QStringList missing;
    QString existing = absolute;
    // A dangling link counts as existing, so that it resolves to nothing and is refused.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash > 0 ? slash : 1); // the root folder keeps its "/"
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return QString();
    for (const QString& name : missing) {
        if (name == QLatin1String(".."))
            return QString();
        if (name.isEmpty() || name == QLatin1String("."))
            continue;
        resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    }
    return resolved;
}

// Inside the root, with no hidden component below it ("~/.ssh" stays out although home may be a root).
bool LiesInside(const QString& path, const QString& root)
{
    if (path == root)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return false;
    const QStringList below = path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& name : below) {
        if (name.startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

IApplicationContext* McpApplicationContext(McpEditorAccess* editor)
{
    IApplicationContext* context = editor ? editor->GetApplicationContext() : nullptr;
    return context ? context : RunningApplicationContext();
}

QString CheckReadablePath(McpEditorAccess* editor, const QString& path)
{
    // No path: the reader's own error names none.
    if (path.isEmpty())
        return path;
    QString archivePath;
    QString entryName;
    const bool isEntry = SplitArchiveEntryPath(path, archivePath, entryName);
    const QString filePath = isEntry ? archivePath : path;

    QString checked;
    if (filePath.startsWith(QLatin1String(":/"))) {
        checked = filePath;
    } else {
        checked = ResolvePath(filePath);
        if (checked.isEmpty())
            Refuse(AbsolutePath(filePath));
        bool inside = false;
        for (const QString& root : Roots(editor, true))
            inside = inside || LiesInside(checked, root);
        if (!inside)
            Refuse(checked);
    }
    const QFileInfo info(checked);
    if (info.exists() && !info.isFile())
        Refuse(checked);
    return isEntry ? checked + QLatin1Char('[') + entryName + QLatin1Char(']') : checked;
}

bool IsWritableFolder(McpEditorAccess* editor, const QString& folder)
{
    const QStringList roots = Roots(editor, false);
    return std::any_of(roots.begin(), roots.end(), [&folder](const QString& root) { return LiesInside(folder, root); });
}
