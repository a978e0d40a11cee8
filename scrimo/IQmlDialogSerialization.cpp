#include "IQmlDialogSerialization.h"

// Out of line, so that the type's information lives in Scrimo alone.
IQmlDialogSerialization::~IQmlDialogSerialization() = default;
