#pragma once

#include "export/web/WebExportSession.h"
#include "scene/Scene.h"

#include "TestDocument.h"

#include "IApplicationContext.h"

#include <QVariantList>
#include <QVariantMap>

// A document and one export's session over it, with no savers: pictures are listed, never encoded.
class WebNodeTestSession
{
public:
    WebNodeTestSession()
        : scene(document.GetSceneImpl()),
          session(scene, *TestApplicationContext()->GetImageManager(), sExportOptions(), sWebTextureSavers{})
    {
    }

    // The exported child of the object named name; an empty map when none is.
    static QVariantMap Child(const QVariantMap& object, const QString& name)
    {
        for (const QVariant& child : object.value(QStringLiteral("children")).toList()) {
            if (child.toMap().value(QStringLiteral("name")).toString() == name)
                return child.toMap();
        }
        return QVariantMap();
    }

    TestDocument document;
    Scene& scene;
    WebExportSession session;
};
