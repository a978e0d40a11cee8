#include "CameraInfo.h"

CameraInfo::CameraInfo(ICamera*) {}

void CameraInfo::SetContext(QQmlContext* context)
{
    m_publication.SetContext(context, {QVariantMap()});
}
