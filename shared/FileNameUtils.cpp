/*
 * Derives file names by plain text work; both sanitizers pass their own null-terminated list to
 * ReplaceEach.
 */
#include "FileNameUtils.h"

#include <QFileInfo>

namespace {

QString ReplaceEach(QString text, const char* const* sequences, const QString& replacement)
{
    // Each pass searches the result of the one before, so a replacement that itself contains a
    // later sequence is replaced again. The null entry ends the loop and must stay last.
    for (const char* const* sequence = sequences; *sequence; ++sequence)
        text.replace(QLatin1String(*sequence), replacement);
    return text;
}

} // namespace

QString BaseFileNameFromFilePath(const QString& path)
{
    QString reference = path;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = QFileInfo(reference).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // For "model.tar.gz" the last dot is at 9, which keeps "model.tar".
    return dot > 0 ? name.left(dot) : name;
}

QString SanitizeFilename(const QString& name, const QString& replacement)
{
    static const char* const sequences[] = {"\\", "/", ":", "*", "?", "\"", "<", ">", "|", nullptr};
    return ReplaceEach(name, sequences, replacement);
}

QString SanitizeFilenameStrict(const QString& name, const QString& replacement)
{
    // With "_", "a...b c" becomes "a_.b_c".
    static const char* const sequences[] = {"..", "/", "\\", "\"", "'", "`", "~", "|", ",", "?",    "<",
                                            ">",  ":", ";",  "*",  "^", "$", "#", "@", " ", nullptr};
    return ReplaceEach(name, sequences, replacement);
}
