#include "ScrimoResources.h"

#include <QtGlobal>

void dummyScrimo()
{
    // Qt keeps one registration per resource tree, however often it is asked.
    Q_INIT_RESOURCE(scrimo_controls);
}
