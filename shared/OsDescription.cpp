/*
 * Answers the system queries from fixed Linux results and QSysInfo, while the Windows rules depend
 * only on their arguments. Release naming goes through the version comparison, and the bit count
 * through the architecture name test.
 */
#include "OsDescription.h"

#include <QSysInfo>

#include <tuple>

QString GetOsName()
{
    return QStringLiteral("Linux");
}

QString GetOsVersionDescription()
{
    return QStringLiteral("%1 (%2 bit)").arg(QSysInfo::prettyProductName()).arg(Is64BitSystem() ? 64 : 32);
}

bool IsWindowsVersionOrGreater(int, int, int)
{
    return false;
}

bool Is64BitSystem()
{
    // The running kernel's architecture, so a 32-bit build on a 64-bit system still counts as 64 bits.
    return Is64BitArchitecture(QSysInfo::currentCpuArchitecture());
}

bool IsWindowsVersionAtLeast(const sWindowsVersion& running, int major, int minor, int servicePackMajor)
{
    // 6.2.0 passes against 6.1.1, since the minor number decides before the service pack is
    // compared.
    return std::tie(running.major, running.minor, running.servicePackMajor) >= std::tie(major, minor, servicePackMajor);
}

QString WindowsReleaseName(const sWindowsVersion& running)
{
    // Windows 11 also reports 10.0, so the build decides; an unread build, 0, gives "10".
    if (IsWindowsVersionAtLeast(running, 10, 0, 0))
        return running.buildNumber > 21999 ? QStringLiteral("11") : QStringLiteral("10");
    struct sRelease
    {
        int major;
        int minor;
        const char* name;
    };
    // Newest first, because each entry is only a lower bound: 6.1 would also match 6.0, and 5.2
    // falls to "XP".
    const sRelease releases[] = {{6, 3, "8.1"}, {6, 2, "8"}, {6, 1, "7"}, {6, 0, "Vista"}, {5, 1, "XP"}};
    for (const sRelease& release : releases) {
        if (IsWindowsVersionAtLeast(running, release.major, release.minor, 0))
            return QString::fromLatin1(release.name);
    }
    return QStringLiteral("???");
}

bool Is64BitArchitecture(const QString& architecture)
{
    // Qt names them "x86_64", "arm64", "ia64", "mips64", "power64", "riscv64", "sparcv9", "s390x" ...
    return architecture.contains(QLatin1String("64")) || architecture == QLatin1String("sparcv9") ||
           architecture == QLatin1String("s390x");
}
