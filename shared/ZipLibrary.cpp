/*
 * Loads libzip at run time and looks up by name the functions the archive reader calls. Load
 * leaves either a full function table and an empty error text, or an empty table and the reason.
 * ZipLibrary runs it once and hands out that one result, so a failure is kept as well.
 */
#include "ZipLibrary.h"

#include <QLibrary>
#include <QStringList>

namespace {

// A name that is not found is noted and the search goes on, so the error text lists the missing
// functions together.
template <typename Function>
void Resolve(QLibrary& library, const char* name, Function& function, QStringList& missing)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        missing.append(QLatin1String(name));
}

sZipLibrary Load()
{
    sZipLibrary zip;
    QLibrary library(QStringLiteral("zip"), 4);
    if (!library.load()) {
        zip.errorText = QStringLiteral("libzip cannot be loaded: %1").arg(library.errorString());
        return zip;
    }
    sZipFunctions& functions = zip.functions;
    QStringList missing;
    Resolve(library, "zip_open", functions.open, missing);
    Resolve(library, "zip_discard", functions.discard, missing);
    Resolve(library, "zip_strerror", functions.strerror, missing);
    Resolve(library, "zip_error_init_with_code", functions.errorInitWithCode, missing);
    Resolve(library, "zip_error_strerror", functions.errorStrerror, missing);
    Resolve(library, "zip_error_fini", functions.errorFini, missing);
    Resolve(library, "zip_name_locate", functions.nameLocate, missing);
    Resolve(library, "zip_stat_init", functions.statInit, missing);
    Resolve(library, "zip_stat_index", functions.statIndex, missing);
    Resolve(library, "zip_fopen_index", functions.fopenIndex, missing);
    Resolve(library, "zip_fread", functions.fread, missing);
    Resolve(library, "zip_fclose", functions.fclose, missing);
    Resolve(library, "zip_file_strerror", functions.fileStrerror, missing);
    if (!missing.isEmpty()) {
        // Drops the pointers that were found too, so no caller meets a half-filled table.
        functions = sZipFunctions();
        zip.errorText = QStringLiteral("%1 lacks %2").arg(library.fileName(), missing.join(QLatin1String(", ")));
    }
    // The library stays loaded: QLibrary unloads only when asked to.
    return zip;
}

} // namespace

const sZipLibrary& ZipLibrary()
{
    // Initialising a local static is thread-safe: threads that arrive during the first load wait
    // for it.
    static const sZipLibrary library = Load();
    return library;
}
