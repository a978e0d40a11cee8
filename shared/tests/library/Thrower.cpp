#include "Exceptions.h"

// Throws from inside a library that is not Shared, so the test can prove that the exception's type
// information is shared across library boundaries.
extern "C" Q_DECL_EXPORT void ThrowLoadingException()
{
    throw LoadingException("Unexpected end", "/models/chair.obj");
}

extern "C" Q_DECL_EXPORT void ThrowFileException()
{
    throw FileException("/data/a.bin", "Can't open the file");
}
