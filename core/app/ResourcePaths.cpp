#include "app/ResourcePaths.h"

#include "PathUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

// Three-character forms come first so that "mivo:///x" does not keep a slash of its prefix.
const QLatin1String LongSchemes[] = {QLatin1String("mivo:///"), QLatin1String("mivo:\\\\\\")};
const QLatin1String ShortSchemes[] = {QLatin1String("mivo://"), QLatin1String("mivo:\\\\")};
// These also begin with a Qt resource prefix, but only they have a place in the library folder.
const QLatin1String OldMaterialPrefixes[] = {QLatin1String(":/materials/"), QLatin1String(":\\materials\\")};
const QLatin1String QtResourcePrefixes[] = {QLatin1String(":/"), QLatin1String(":\\")};

// The array length is deduced, so lists of different sizes can be passed; the comparison is
// case-sensitive.
template <size_t Count>
bool StartsWithAny(const QString& path, const QLatin1String (&prefixes)[Count])
{
    for (const QLatin1String& prefix : prefixes) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

bool HasResourcePrefix(const QString& path)
{
    return StartsWithAny(path, LongSchemes) || StartsWithAny(path, ShortSchemes) ||
           StartsWithAny(path, QtResourcePrefixes);
}

// The entry of folder named like name, an exact match first; "" when there is none.
QString FindEntryIgnoringCase(const QDir& folder, const QString& name)
{
    if (QFileInfo::exists(folder.filePath(name)))
        return name;
    // Sorting by name makes the choice repeatable when several entries differ only in case.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

// The canonical path of an existing entry whose path components equal those of absolutePath regardless of
// case, or "" when some component has no such entry.
QString FindPathIgnoringCase(const QString& absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        return QString();
    QDir folder = QDir::root();
    // Cleaning resolves "." and ".." first, so each remaining component is a real name to look up.
    const QStringList names = QDir::cleanPath(absolutePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString found;
    for (int index = 0; index < names.size(); ++index) {
        // Walks down one component at a time: for "/data/Tex/wood.PNG" with "/data/tex/wood.png"
        // on disk, "data" matches exactly, "Tex" becomes "tex" and "wood.PNG" becomes "wood.png".
        const QString entry = FindEntryIgnoringCase(folder, names[index]);
        if (entry.isEmpty())
            return QString();
        found = folder.filePath(entry);
        // Every component but the last must be a folder that can be entered; the last may be a
        // file.
        if (index + 1 < names.size() && !folder.cd(entry))
            return QString();
    }
    return found.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(found).canonicalFilePath());
}

} // namespace

// The folder is kept absolute, with forward slashes and no trailing slash unless it is a root;
// IsInsideResourcesFolder depends on that form.
ResourcePaths::ResourcePaths(const QString& resourcesFolder)
    : m_sResourcesFolder(QDir::cleanPath(QDir(resourcesFolder).absolutePath()))
{
    for (const auto& entry : LegacyLibraryPaths())
        m_legacyLibraryPaths.insert(entry.first, entry.second);
}

// Pairs an old library path with its present one, both relative to the resources folder. Keys must
// use forward slashes, because GetFullResourcePath converts a path to them before the lookup.
QVector<QPair<QString, QString>> ResourcePaths::LegacyLibraryPaths()
{
    const QString oldEnvironments = QStringLiteral("Library/Textures/Environment/");
    const QString basic = QStringLiteral("Library/Environments/Basic/");
    QVector<QPair<QString, QString>> entries;
    const auto add = [&entries](const QString& from, const QString& to) { entries.append({from, to}); };

    add(oldEnvironments + "Environment 1.hdr", basic + "Environment 01.exr");
    add(oldEnvironments + "Environment 2.hdr", basic + "Environment 02.exr");
    for (int number = 1; number <= 5; ++number)
        add(oldEnvironments + QString("Studio %1.hdr").arg(number), basic + QString("Studio %1.exr").arg(number));
    for (int number = 1; number <= 13; ++number) {
        // Padded to two digits, so 3 gives "Environment 03.exr"; the unpadded "Environment 1.hdr"
        // and "Environment 2.hdr" have their own entries above.
        const QString name = QString("Environment %1.exr").arg(number, 2, 10, QLatin1Char('0'));
        add(oldEnvironments + name, basic + name);
    }
    // Orvenne and Lumeska are two sets of environment maps that kept their own folders.
    for (const char* name : {"Bathroom", "Cafeteria Bright", "Kitchen", "Loft Max Sunny", "Photorealism", "Thea"}) {
        add(oldEnvironments + "Orvenne/" + name + ".hdr",
            QStringLiteral("Library/Environments/Orvenne/") + name + ".hdr");
    }
    for (const char* name :
         {"Barce Rooftop", "Brooklyn Bridge Planks", "Chelsea Stairs", "Mans Outside", "Tokyo BigSight"}) {
        add(oldEnvironments + "Lumeska/" + name + ".hdr",
            QStringLiteral("Library/Environments/Lumeska/") + name + ".hdr");
    }
    add(oldEnvironments + "Room 1.exr", basic + "Room 1.exr");
    // These kept their names and only changed folder; the ".hdr" entries for the same numbers are
    // separate keys.
    for (int number = 1; number <= 6; ++number)
        add(oldEnvironments + QString("Studio %1.exr").arg(number), basic + QString("Studio %1.exr").arg(number));
    for (const char* metal : {"Aluminium", "Chrome", "Copper", "Gold", "Iron", "Nickel", "Silver", "Titanium"}) {
        add(QStringLiteral("Library/Measured/Metal/") + metal + ".txt",
            QStringLiteral("Library/Materials/Measured/Metal/") + metal + ".txt");
    }
    return entries;
}

// Strips the prefix and gives a path relative to the resources folder, or an empty string for
// other forms. The lengths cut off must match the prefix tables: 8, 7 and 12 characters. So
// ":/materials/gold.xml" becomes "Library/gold.xml", while another Qt resource such as
// ":/icons/a.png" gives an empty string.
QString ResourcePaths::GetLocalResourcePath(const QString& path)
{
    if (StartsWithAny(path, LongSchemes))
        return path.mid(8);
    if (StartsWithAny(path, ShortSchemes))
        return path.mid(7);
    if (StartsWithAny(path, OldMaterialPrefixes))
        return QStringLiteral("Library/") + path.mid(12);
    return QString();
}

bool ResourcePaths::IsInsideResourcesFolder(const QString& absolutePath) const
{
    // A sibling such as "/opt/mivo2" shares the text prefix of "/opt/mivo" but is not inside it.
    if (absolutePath == m_sResourcesFolder)
        return true;
    // A root folder already ends with the separator, so looking for another one after it would
    // miss its contents.
    if (m_sResourcesFolder.endsWith(QLatin1Char('/')))
        return absolutePath.startsWith(m_sResourcesFolder);
    // The text prefix matches and the paths differ, so the path is longer and the index is valid.
    // For "/opt/mivo", index 9 is "/" in "/opt/mivo/Library" but "2" in "/opt/mivo2".
    return absolutePath.startsWith(m_sResourcesFolder) &&
           absolutePath.at(m_sResourcesFolder.size()) == QLatin1Char('/');
}

QString ResourcePaths::GetShortResourcePath(const QString& path) const
{
    // Resource forms are not file paths; made absolute against a working folder inside the resources
    // folder they would gain a second prefix.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || HasResourcePrefix(path))
        return path;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A file outside comes back exactly as it was given, not in its absolute form.
    if (!IsInsideResourcesFolder(absolute))
        return path;
    const QString relative = QDir(m_sResourcesFolder).relativeFilePath(absolute);
    return QStringLiteral("mivo:///") + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ResourcePaths::GetFullResourcePath(const QString& path) const
{
    // Parsing as a URL also decodes escapes, so "%20" becomes a space.
    if (path.startsWith(QLatin1String("file://")))
        return QDir::toNativeSeparators(QUrl(path).toLocalFile());
    QString local = GetLocalResourcePath(path);
    if (local.isEmpty())
        return path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path that isn't in the table maps to itself. "Library/Measured/Metal/Gold.txt" becomes
    // "Library/Materials/Measured/Metal/Gold.txt".
    local = m_legacyLibraryPaths.value(local, local);
    return QDir::toNativeSeparators(QDir(m_sResourcesFolder).absoluteFilePath(local));
}

bool ResourcePaths::IsInternalResource(const QString& path) const
{
    return IsInsideResourcesFolder(path) || HasResourcePrefix(path);
}

QString ResourcePaths::GetCorrectResourcePath(const QString& path, const QString& baseFolder) const
{
    if (IsInternalResource(path))
        return GetShortResourcePath(GetFullResourcePath(path));

    // Backslashes are turned round so that a reference written on Windows also splits into folders
    // on other systems.
    const QString reference = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString found = TryToFindFilePessimistic(reference, baseFolder);
    // An empty reference stops here, since the fallbacks below would look up the base folder
    // itself.
    if (!found.isEmpty() || reference.isEmpty())
        return found;

    // The slower walk ignoring case runs only after the normal search has found nothing.
    QString foundIgnoringCase = FindPathIgnoringCase(BuildFullPath(baseFolder, reference));
    if (foundIgnoringCase.isEmpty()) {
        // The document may have moved together with its files, which then sit beside it.
        const QString fileName = reference.mid(reference.lastIndexOf(QLatin1Char('/')) + 1);
        // Tries the bare file name in the base folder: "tex/wood.png" is looked up as "wood.png".
        // A reference without a slash is simply tried again unchanged.
        foundIgnoringCase = FindPathIgnoringCase(BuildFullPath(baseFolder, fileName));
    }
    // When nothing was found, the result is the path where the file was expected, so a returned
    // path does not prove that the file exists.
    return foundIgnoringCase.isEmpty() ? BuildFullPath(baseFolder, reference) : foundIgnoringCase;
}
