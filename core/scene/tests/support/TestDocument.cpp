/*
 * Readies the running application for tests on the first call, taking a missing loaders registry
 * as the sign that Init has not run; later calls only return the context.
 */
#include "TestDocument.h"

#include "FakeSceneReader.h"

#include "app/Application.h"

#include "ClassKeys.h"
#include "IModelLoadersRegistry.h"

#include <QCoreApplication>

IApplicationContext* TestApplicationContext()
{
    // Null under a plain QCoreApplication or none at all, and then null is returned.
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    if (application && !application->GetModelLoadersRegistry()) {
        application->Init(LoggingModeNowhere);
        RegisterClassKey<FakeSceneReader>("models.loading.testPaste");
        application->GetModelLoadersRegistry()->RegisterLoader({QStringLiteral("models.loading.testPaste"),
                                                                QStringLiteral("Pasted nodes"),
                                                                {QStringLiteral("mivoScene")}});
    }
    return application;
}
