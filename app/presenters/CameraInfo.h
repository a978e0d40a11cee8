#pragma once

#include "ContextPublication.h"

class ICamera;
class QQmlContext;

// Stand-in of the camera panel's presenter: publishes an empty parameter map as "cameraModel".
class CameraInfo
{
public:
    explicit CameraInfo(ICamera* camera);

    // Moves the publication to the context (null: the name becomes a null object on the context used before).
    void SetContext(QQmlContext* context);

private:
    ContextPublication m_publication{{"cameraModel"}};
};
