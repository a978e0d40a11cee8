#pragma once

#include <QtGlobal>

// What the program uses of Core by name (the application object) is marked CORE_EXPORT; the rest of Core
// is reached through the interfaces of Shared.
#if defined(CORE_LIBRARY)
#define CORE_EXPORT Q_DECL_EXPORT
#else
#define CORE_EXPORT Q_DECL_IMPORT
#endif
