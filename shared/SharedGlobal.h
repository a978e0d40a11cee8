#pragma once

#include <QtGlobal>

// Everything the other deliverables use from Shared is marked with SHARED_EXPORT; the rest stays hidden.
#if defined(SHARED_LIBRARY)
#define SHARED_EXPORT Q_DECL_EXPORT
#else
#define SHARED_EXPORT Q_DECL_IMPORT
#endif
