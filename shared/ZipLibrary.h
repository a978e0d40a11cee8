#pragma once

#include <QString>

#include <zip.h>

// The libzip functions the archive entry reader calls, typed from libzip's own header. Shared does not link
// libzip: a start that reads no archive entry loads neither it nor the crypto library it brings.
struct sZipFunctions
{
    decltype(&zip_open) open = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_strerror) strerror = nullptr;
    decltype(&zip_error_init_with_code) errorInitWithCode = nullptr;
    decltype(&zip_error_strerror) errorStrerror = nullptr;
    decltype(&zip_error_fini) errorFini = nullptr;
    decltype(&zip_name_locate) nameLocate = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_file_strerror) fileStrerror = nullptr;
};

struct sZipLibrary
{
    sZipFunctions functions; // every one set when errorText is empty, none otherwise
    QString errorText;       // why libzip cannot be used, or ""
};

// libzip ("libzip.so.4"), loaded at the first call and kept loaded. Thread-safe.
const sZipLibrary& ZipLibrary();
