/*
 * Turns the player script resource into the script an export carries, by plain text replacement of
 * every occurrence of each marker, with version and year written as decimal numbers.
 */
#include "export/web/WebPlayerScript.h"

#include "FileUtils.h"
#include "ProductVersion.h"

QByteArray LoadCoreJS(int hiDpi)
{
    QByteArray script = ReadAllFile(QStringLiteral(":/core.js"));
    script.replace("{{VER_MAJOR}}", QByteArray::number(ProductVersionMajor));
    script.replace("{{VER_MINOR}}", QByteArray::number(ProductVersionMinor));
    script.replace("{{VER_BUILD}}", QByteArray::number(ProductVersionBuild));
    script.replace("{{YEAR}}", QByteArray::number(ProductCopyrightYear));
    if (hiDpi >= 0)
        script.replace("$SUPPORT_HI_DPI", hiDpi == 0 ? QByteArray("true") : QByteArray("false"));
    return script;
}
