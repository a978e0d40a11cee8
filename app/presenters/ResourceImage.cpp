/*
 * Holds a row's proposed path and the status that goes with it. The setters differ in what they
 * touch: QML's writes change one value and stay silent when it is the same, while SetNewPath sets
 * the path and looks the file up again.
 */
#include "ResourceImage.h"

#include "ResourceManagerProxy.h"

#include "IApplicationContext.h"

#include <QFileInfo>

ResourceImage::ResourceImage(const QString& path, ResourceManagerProxy* owner)
    : m_pOwner(owner), m_sOldPath(path), m_sNewPath(path), m_bStatus(FileExists(path))
{
}

void ResourceImage::SetStatus(bool status)
{
    if (status == m_bStatus)
        return;
    m_bStatus = status;
    emit changed();
}

void ResourceImage::SetNewPathOnly(const QString& path)
{
    if (path == m_sNewPath)
        return;
    m_sNewPath = path;
    emit changed();
}

void ResourceImage::SetNewPath(const QString& path)
{
    // No test for an equal path: the file may have appeared or vanished since the last look.
    m_sNewPath = path;
    m_bStatus = FileExists(path);
    emit changed();
}

QString ResourceImage::GetPreview() const
{
    return m_pOwner ? m_pOwner->GetPreview(m_sNewPath) : QString();
}

void ResourceImage::SetSelected(bool selected)
{
    if (selected == m_bSelected)
        return;
    m_bSelected = selected;
    emit selectionChanged();
}

bool ResourceImage::FileExists(const QString& path)
{
    // A cleared row proposes an empty path, which counts as no file.
    if (path.isEmpty())
        return false;
    const IApplicationContext* context = RunningApplicationContext();
    return QFileInfo(context ? context->GetFullResourcePath(path) : path).isFile();
}
