#include "UserTempFolder.h"

#include "StandardLocations.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString UserTempFolder()
{
    // Empty when the temporary folder does not exist.
    const QString base = StandartTempLocation();
    if (base.isEmpty())
        return {};
    const QString folder = base + "/mivo-" + QString::number(::getuid());
    const QByteArray nativeFolder = QFile::encodeName(folder);

    // mkdir never follows a link at the last component: whatever already sits there is judged below.
    if (::mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST)
        return {};

    // The checks and the mode change go through one descriptor of the entry itself, so a link swapped in
    // between them cannot redirect them.
    const int descriptor = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    struct stat status = {};
    bool usable = ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
    // The umask may have taken owner bits away, and an older folder may be open to others.
    if (usable && (status.st_mode & 07777) != 0700)
        usable = ::fchmod(descriptor, 0700) == 0;
    ::close(descriptor);
    return usable ? folder : QString();
}
