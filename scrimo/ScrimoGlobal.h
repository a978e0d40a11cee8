#pragma once

#include <QtGlobal>

// What the program and its tests use of Scrimo by name.
#if defined(SCRIMO_LIBRARY)
#define SCRIMO_EXPORT Q_DECL_EXPORT
#else
#define SCRIMO_EXPORT Q_DECL_IMPORT
#endif
